#include "engine/UConvertStatus.h"

#include <chrono>

double TConvertStatus::NowMs() {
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

void TConvertStatus::FixTotal() {
    if (Converted != TotalRows && ErrorCount == 0) TotalRows = Converted;
}
