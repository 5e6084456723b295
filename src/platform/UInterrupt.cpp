#include "platform/UInterrupt.h"

#include <atomic>
#include <csignal>

#include "platform/UStopSignal.h"

namespace {
// Read by every thread of the run, set in the handler: a lock-free atomic is both.
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler sets it");
std::atomic<int> gRequested{0};
// Never destroyed: a signal may still come while the program ends.
TStopSignal& gWake = *new TStopSignal;

extern "C" void NoteRequest(int signal) {
    gRequested.store(signal);
    gWake.Request();
}
}  // namespace

EInterrupted::EInterrupted(int signal)
    : EVellmarError("The run was interrupted by " + Interrupt::SignalName(signal) + ".") {}

namespace Interrupt {

void InstallHandlers() {
    struct sigaction action {};
    action.sa_handler = NoteRequest;
    sigemptyset(&action.sa_mask);
    // The handler runs once; the next signal of the kind has its default effect.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

void IgnoreClosedPipes() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

int Requested() {
    return gRequested.load();
}

void ThrowIfRequested() {
    if (int signal = gRequested.load()) throw EInterrupted(signal);
}

int WaitFd() {
    return gWake.WaitFd();
}

std::string SignalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

void Reset() {
    gRequested.store(0);
    gWake.Reset();
}

}  // namespace Interrupt
