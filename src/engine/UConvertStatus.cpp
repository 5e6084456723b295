/*
 * Keeps the counters and times of one conversion and tells the bound events about them. State is
 * set before its event fires, so a handler sees the new values.
 */
#include "engine/UConvertStatus.h"

#include <chrono>

namespace {
std::function<double()>& Clock() {
    static std::function<double()> clock;
    return clock;
}
}  // namespace

void TConvertStatus::SetClock(std::function<double()> clock) {
    Clock() = std::move(clock);
}

double TConvertStatus::NowMs() {
    if (Clock()) return Clock()();
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void TConvertStatus::Start() {
    Converted = 0;
    ErrorCount = 0;
    Message.clear();
    LastError.clear();
    StartTick = NowMs();
    Fire(OnStart);
}

void TConvertStatus::Done() {
    EndTick = NowMs();
    Fire(OnEnd);
}

// TotalRows -1 with 98 rows converted becomes 98; after an error the total stays as it was.
void TConvertStatus::FixTotal() {
    if (Converted != TotalRows && ErrorCount == 0) TotalRows = Converted;
}
