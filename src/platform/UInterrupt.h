#pragma once
// Termination requests of an unattended run (SIGTERM, SIGINT, SIGHUP). The first one is
// noted and the run ends at its next row as a failure, so unfinished outputs are dropped and
// the log says why; a second one ends the process at once.
#include <string>

#include "platform/UExceptions.h"

// The run was asked to end by a signal.
class EInterrupted : public EVellmarError {
public:
    explicit EInterrupted(int signal);
};

namespace Interrupt {

void InstallHandlers();
// The signal that asked the run to end, or 0.
int Requested();
// Raises EInterrupted when a signal asked the run to end.
void ThrowIfRequested();
// A descriptor that becomes readable when a signal asks the run to end, for waits on
// sockets to watch beside them.
int WaitFd();
// "SIGTERM", "SIGINT", "SIGHUP", or "signal N".
std::string SignalName(int signal);
// Forgets a request (tests).
void Reset();

}  // namespace Interrupt
