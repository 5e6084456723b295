#pragma once
// Termination requests of an unattended run (SIGTERM, SIGINT, SIGHUP). The first one is
// noted and the run ends at its next row as a failure, so unfinished outputs are dropped and
// the log says why; a second one ends the process at once. A Stop asked for in the program
// ends an item the same way.
#include <string>

#include "platform/UExceptions.h"

// The run was asked to end by a signal.
class EInterrupted : public EVellmarError {
public:
    explicit EInterrupted(int signal);
};

// The run was stopped (the window's Stop): the item ends at its next row as a failure.
class EStopped : public EVellmarError {
public:
    EStopped() : EVellmarError("The run was stopped.") {}
};

namespace Interrupt {

void InstallHandlers();
// A write into a pipe whose reader has gone then fails with EPIPE, which the writer reports,
// instead of the signal ending the program before the log and the manifest are written.
void IgnoreClosedPipes();
// The signal that asked the run to end, or 0.
int Requested();
// Raises EInterrupted when a signal asked the run to end.
void ThrowIfRequested();
// "SIGTERM", "SIGINT", "SIGHUP", or "signal N".
std::string SignalName(int signal);
// Forgets a request (tests).
void Reset();

}  // namespace Interrupt
