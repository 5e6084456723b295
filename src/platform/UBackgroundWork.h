#pragma once
// Tasks run on threads kept for the whole process, so that handing work to another core
// costs no thread of its own each time. As many threads as the machine has cores are started
// when first needed; tasks begin in the order they were handed over.
#include <functional>
#include <future>

namespace BackgroundWork {
// Runs the task on a worker thread; the future answers when it has ended and raises what it
// raised.
std::future<void> Run(std::function<void()> task);
}  // namespace BackgroundWork
