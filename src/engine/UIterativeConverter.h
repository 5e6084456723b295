#pragma once
// The row loop of one item: Init, StartConvert, rows until the source ends or the loop is
// stopped, EndConvert, and Finish in every case.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/UConvertStatus.h"

class TIterativeConverter {
public:
    TIterativeConverter();
    virtual ~TIterativeConverter() = default;

    // Runs one item; failures of Init, StartConvert and the loop's own calls propagate.
    bool Execute();
    // Safe from another thread: the loop ends before its next row, and so does the loop of
    // every later item until ClearStop.
    void Stop() { Stopped = true; }
    void ClearStop() { Stopped = false; }
    bool IsStopped() const { return Stopped; }
    TConvertStatus& Status() { return *StatusObject; }

    // Called after every row on the thread that runs the loop (a place to stop it at a
    // given row); runs leave it empty.
    void SetProcessMessages(std::function<void()> hook) { ProcessMessages = std::move(hook); }

    int64_t GetLoopCount() const { return LoopCount; }
    std::string_view GetStep() const { return Step; }

protected:
    virtual void Init() = 0;
    virtual void StartConvert();
    virtual void EndConvert();
    virtual void Finish() = 0;
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual void ConvertOneRecord() = 0;
    virtual bool IsTotalUnknown();
    virtual void CalcTotalRows() = 0;
    // Asked every kTotalRowsRecheck rows while the total is unknown: a count running beside
    // the rows may have ended.
    virtual void UpdateTotalRows() {}
    static constexpr int64_t kTotalRowsRecheck = 1024;
    virtual int64_t GetRecordIndex() = 0;

    void DoConvert();
    void DoAfterConvertOneRecord();
    bool ShouldStop();
    // Describes a failure that is not a row's own: LastError, OnError, error log.
    void RecordException(const std::string& text);

    std::atomic<bool> Stopped = false;
    int64_t ErrorsToAllow = 0;
    std::unique_ptr<TConvertStatus> StatusObject;
    int32_t LoggedErrors = 0;
    int64_t LoopCount = 0;
    std::string_view Step;

private:
    std::function<void()> ProcessMessages;
};
