#include "platform/UStopSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/UExceptions.h"

TStopSignal::TStopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0)
        throw EVellmarError(std::string("Cannot create the stop signal: ") + std::strerror(errno));
}

TStopSignal::~TStopSignal() {
    ::close(fd_);
}

void TStopSignal::Request() {
    // Runs inside signal handlers: only the atomic store and write(2), errno left as found.
    const int saved = errno;
    requested_.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(fd_, &one, sizeof one);
    errno = saved;
}

bool TStopSignal::Requested() const {
    return requested_.load();
}

void TStopSignal::Reset() {
    requested_.store(false);
    uint64_t count = 0;
    // Reading an eventfd takes its whole counter: readable no more until the next request.
    [[maybe_unused]] ssize_t read = ::read(fd_, &count, sizeof count);
}

int TStopSignal::WaitFd() const {
    return fd_;
}
