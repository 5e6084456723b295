#pragma once
// Asks a run to stop, from any thread or from a signal handler; a wait on a socket watches
// WaitFd() so that the request ends the wait at once.
#include <atomic>

class TStopSignal {
public:
    TStopSignal();  // eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)
    ~TStopSignal();
    TStopSignal(const TStopSignal&) = delete;
    TStopSignal& operator=(const TStopSignal&) = delete;

    void Request();          // async-signal-safe: sets the flag, makes WaitFd readable
    bool Requested() const;  // std::atomic<bool>
    void Reset();            // forgets a request (a window run can start again)
    int WaitFd() const;      // readable while requested

private:
    static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets the flag");
    std::atomic<bool> requested_{false};
    int fd_;
};
