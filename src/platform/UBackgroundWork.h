#pragma once
// Tasks run on threads kept for the whole process, so that handing work to another core
// costs no thread of its own each time. As many threads as the machine has cores are started
// when first needed; tasks begin in the order they were handed over.
#include <functional>

namespace BackgroundWork {
// Runs the task on a worker thread. The task keeps its own failures: one that escapes it
// ends the process.
void Run(std::function<void()> task);
}  // namespace BackgroundWork
