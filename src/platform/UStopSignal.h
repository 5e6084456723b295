#pragma once
// Asks a run to stop, from any thread or from a signal handler; a wait on a socket watches
// WaitFd() so that the request ends the wait at once.
#include <atomic>

class TStopSignal {
public:
    TStopSignal();
    ~TStopSignal();
    TStopSignal(const TStopSignal&) = delete;
    TStopSignal& operator=(const TStopSignal&) = delete;

    // Async-signal-safe: sets the flag and makes WaitFd readable.
    void Request();
    bool Requested() const { return RequestedValue.load(); }
    // Forgets a request (a window run can start again).
    void Reset();
    // Readable while requested.
    int WaitFd() const { return Fd; }

private:
    std::atomic<bool> RequestedValue = false;
    int Fd = -1;
};
