#pragma once
// Outputers: text sinks of a session run that may also append to a log file, bound to the
// converter's status events; progress monitors and per-item batch outputers behind small
// interfaces that the run window implements with its controls.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/UConvertStatus.h"
#include "platform/ULog.h"
#include "platform/UObject.h"

// "hh:mm:ss" of a duration in milliseconds; the seconds are rounded half to even.
std::string FormatHms(double ms);

class TOutputer : public TObject {
public:
    std::string LogFile;  // empty: no log file

    virtual void Bind() = 0;
    virtual void Clear() {}
    // Appends the text as one time-stamped line to LogFile when it is set, as TLogFileLines
    // does: a log that fills its disk does not end the run; the failure is logged on
    // "Global" at error level, and the lines after it are left out.
    virtual void Output(const std::string& text);
    // Why the log file lost lines; empty while it has all of them.
    const std::string& LogFailure() const { return LogLines.Failure; }

private:
    TLogFileLines LogLines;
};

class TConvertOutputer : public TOutputer {
public:
    TConvertStatus* Status = nullptr;  // the converter's, not owned

    void Bind() override;

protected:
    virtual void DoError() {}
    virtual void DoMessage() {}
    virtual void DoStart() {}
    virtual void DoEnd() {}
    virtual void DoProgress() {}
};

// The outputer of unattended runs: errors, messages and the end-of-item lines.
class TLogConvertOutputer : public TConvertOutputer {
protected:
    void DoError() override { Output(Status->LastError); }
    void DoMessage() override { Output(Status->Message); }
    void DoEnd() override;
};

// A progress display.
class TProgressMonitor {
public:
    virtual ~TProgressMonitor() = default;
    int64_t UpdateStep() const { return UpdateStepValue; }
    void SetUpdateStep(int64_t step) { UpdateStepValue = step < 1 ? 1 : step; }

    virtual void SetTotal(int64_t total) = 0;
    virtual void Progress(int64_t done) = 0;
    virtual void SetFinalPosition(int64_t done) = 0;
    virtual void Reset() = 0;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowStatus(const std::string& text) = 0;

private:
    int64_t UpdateStepValue = 1;
};

class TMockProgressMonitor : public TProgressMonitor {
public:
    void SetTotal(int64_t) override {}
    void Progress(int64_t) override {}
    void SetFinalPosition(int64_t) override {}
    void Reset() override {}
    void ShowError(const std::string&) override {}
    void ShowStatus(const std::string&) override {}
};

// The controls of the run window a monitor paints: a progress bar, a status label, a
// percent label and an error label (the labels show their text also as hint).
class TProgressView {
public:
    virtual ~TProgressView() = default;
    virtual int64_t BarMax() const = 0;
    virtual void SetBarMax(int64_t max) = 0;
    virtual void SetBarPosition(int64_t position) = 0;  // repaints
    virtual std::string StatusText() const = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetPercentText(const std::string& text) = 0;
    virtual void SetErrorText(const std::string& text) = 0;
};

// The monitor of the run window; without a view (before Setup) it only keeps its state.
class TGUIProgressMonitor : public TProgressMonitor {
public:
    double StartTick = 0;  // milliseconds of TConvertStatus::NowMs
    std::string UnitName;
    int64_t Total = 0;
    bool Indeterminate = false;

    void Setup(TProgressView* view);
    void SetTotal(int64_t total) override;
    void Progress(int64_t done) override;
    void SetFinalPosition(int64_t done) override;
    void Reset() override;
    void ShowError(const std::string& text) override;
    void ShowStatus(const std::string& text) override;
    void AppendStatus(const std::string& text);

private:
    void SetPosition(int64_t position);
    void ShowPercent(int64_t done);

    TProgressView* View = nullptr;  // not owned
};

// The list of output lines of the run window.
class TMessageList {
public:
    virtual ~TMessageList() = default;
    virtual void Clear() = 0;
    virtual void Add(const std::string& line) = 0;
};

// The outputer of the run window: its lines go to the message list and the monitor shows
// the progress of the current item.
class TProgressConvertOutputer : public TConvertOutputer {
public:
    void Setup(TMessageList* messages, TProgressView* view);
    void Clear() override;
    void Output(const std::string& text) override;
    TGUIProgressMonitor& Monitor() { return MonitorObject; }

protected:
    void DoError() override { Output(Status->LastError); }
    void DoStart() override;
    void DoEnd() override;
    // A total that became known during the run (a count beside the rows) is shown from then on.
    void DoProgress() override;

private:
    void ShowTotal(int64_t total);

    TGUIProgressMonitor MonitorObject;
    TMessageList* Messages = nullptr;  // not owned
};

// Per-item results of a session of several items.
class TBatchOutputer {
public:
    virtual ~TBatchOutputer() = default;
    virtual void BeginItem(const std::string& name) = 0;
    virtual void SetItemStatus(const std::string& status) = 0;
    virtual void SetItemRows(int64_t count) = 0;
    virtual void SetItemDest(const std::string& text) = 0;
    virtual void Start() = 0;
    virtual void SetItemCount(int32_t count) = 0;
    virtual void Finish(int64_t totalRecords) = 0;
};

// Counts the finished items on a progress monitor.
class TProgressBatchOutputer : public TBatchOutputer {
public:
    std::string ItemName;
    std::string ItemDest;
    int64_t ItemRows = 0;
    int32_t DoneCount = 0;
    int32_t ItemCount = 0;

    // The run window's controls and the unit word ("tables", "files").
    void Setup(TProgressView* view, const std::string& unitName);
    TGUIProgressMonitor& Monitor() { return MonitorObject; }

    void BeginItem(const std::string& name) override;
    void SetItemStatus(const std::string& status) override;
    void SetItemRows(int64_t count) override;
    void SetItemDest(const std::string& text) override;
    void Start() override;
    void SetItemCount(int32_t count) override;
    void Finish(int64_t totalRecords) override;

private:
    void Refresh();
    TGUIProgressMonitor MonitorObject;
};

enum class TStatusColor { Red, Purple, Green, Olive };

// The item grid of the run window: one row per item.
class TItemGrid {
public:
    virtual ~TItemGrid() = default;
    virtual int32_t RowCount() const = 0;
    virtual std::string Cell(int32_t column, int32_t row) const = 0;
    virtual void SetCell(int32_t column, int32_t row, const std::string& text) = 0;
    virtual void SetCellColor(int32_t column, int32_t row, TStatusColor color) = 0;
    // A pick-list column chooses its cell texts from a list of choices.
    virtual bool IsPickList(int32_t column) const = 0;
    virtual bool HasChoice(int32_t column, const std::string& text) const = 0;
    virtual void AddChoice(int32_t column, const std::string& text) = 0;
};

// Writes each item's status, rows and destination into its row of the grid.
class TGridBatchOutputer : public TBatchOutputer {
public:
    // destColumn -1: the grid shows no destination.
    TGridBatchOutputer(TItemGrid& grid, int32_t nameColumn, int32_t statusColumn,
                       int32_t rowsColumn, int32_t destColumn);

    int32_t CurrentRow() const { return Row; }

    void BeginItem(const std::string& name) override;
    void SetItemStatus(const std::string& status) override;
    void SetItemRows(int64_t count) override;
    void SetItemDest(const std::string& text) override;
    void Start() override;
    void SetItemCount(int32_t) override {}
    void Finish(int64_t) override {}

private:
    TItemGrid& Grid;
    int32_t Row = -1;
    int32_t NameColumn;
    int32_t StatusColumn;
    int32_t RowsColumn;
    int32_t DestColumn;
};
