#pragma once
// Counters and events of one item's conversion; outputers bind the events.
#include <cstdint>
#include <functional>
#include <string>

class TConvertStatus {
public:
    using TEvent = std::function<void(TConvertStatus&)>;

    TEvent OnStart;
    TEvent OnEnd;
    TEvent OnError;
    TEvent OnMessage;
    TEvent OnProgress;

    int64_t TotalRows = -1;  // -1: unknown
    int64_t Converted = 0;
    int64_t ErrorCount = 0;
    double StartTick = 0;  // milliseconds of a monotonic clock
    double EndTick = 0;
    std::string Message;    // why the loop ended early
    std::string LastError;  // the newest error description
    std::string SourceDesc;
    std::string DestDesc;

    // Resets the counters and texts, takes the start time, fires OnStart.
    void Start();
    // Takes the end time, fires OnEnd.
    void Done();
    double ElapsedMs() const { return NowMs() - StartTick; }
    // Without errors, the rows actually converted are the true total.
    void FixTotal();

    void FireError() { Fire(OnError); }
    void FireMessage() { Fire(OnMessage); }
    void FireProgress() { Fire(OnProgress); }

    // Milliseconds of a monotonic clock; SetClock replaces it (tests fix the time), an
    // empty function restores the real one.
    static double NowMs();
    static void SetClock(std::function<double()> clock);

private:
    void Fire(const TEvent& event) {
        if (event) event(*this);
    }
};
