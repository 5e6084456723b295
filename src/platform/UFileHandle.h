#pragma once
// An open descriptor with one owner: it is closed exactly once, by Close (which reports
// a failing close, where delayed write errors show up) or else by the destructor.
#include <cstddef>
#include <string>
#include <string_view>

class TFileHandle {
public:
    TFileHandle() = default;
    // Takes over a descriptor made by another call (a socket, a pipe end); -1 holds none.
    explicit TFileHandle(int fd) : fd_(fd) {}
    // open(2) with these flags and mode; raises EInOutError naming `path`, or `reportedPath`
    // when one is given (a temporary file that stands for another).
    TFileHandle(const std::string& path, int flags, unsigned mode = 0644,
                const std::string& reportedPath = {});
    TFileHandle(TFileHandle&& other) noexcept;
    TFileHandle& operator=(TFileHandle&& other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    ~TFileHandle() { Discard(); }

    bool IsOpen() const { return fd_ >= 0; }
    // The descriptor, for calls that use it; the handle keeps it.
    int Fd() const { return fd_; }

    // Writes every byte, going on after interruptions and short writes. Returns 0, or the
    // errno of the write that failed; `written` tells how many bytes went out either way.
    int WriteAll(std::string_view bytes, size_t& written);
    // The same, raising EInOutError naming `path` on failure.
    void WriteAll(std::string_view bytes, const std::string& path);
    // Closes the descriptor; raises EInOutError naming `path` when close fails.
    void Close(const std::string& path);
    // The same, answering 0 or the errno of the failing close.
    int Close();
    // Closes the descriptor, if any, without looking at the outcome (the file is given up).
    void Discard();

private:
    int fd_ = -1;
};
