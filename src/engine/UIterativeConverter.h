#pragma once
// The row loop of one item: Init, StartConvert, rows until the source ends or too many rows
// failed, EndConvert, and Finish in every case. A Stop or a termination signal ends the item
// at its next row as a failure (EStopped, EInterrupted), so its output is dropped.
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
    // Safe from another thread: the item fails with EStopped at its next row or before its
    // output replaces the previous one, and so does every later item until ClearStop.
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
    // After the item, whether it failed (an error left Init, StartConvert, the loop or
    // EndConvert) or not.
    virtual void Finish(bool failed) = 0;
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
    // More rows failed than the item allows: the loop ends and the message says so.
    bool ErrorLimitReached();
    // Raises EStopped after a Stop, EInterrupted after a termination signal.
    void ThrowIfEnded() const;
    // Tells of a problem that is not a row's own and did not fail the item: LastError,
    // OnError, error log.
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
