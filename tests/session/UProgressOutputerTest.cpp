// The progress rules of the run window's outputers, against a fake window and a fixed clock.
#include <gtest/gtest.h>

#include "engine/UConvertStatus.h"
#include "session/UOutputer.h"

namespace {

// Stores what the outputers set and hands the bar maximum and status text back on request, so a
// test can read the window's state without a window.
class TFakeProgressView : public TProgressView {
public:
    int64_t Max = 0, Position = 0;
    std::string Status, Percent, Error;
    int64_t BarMax() const override { return Max; }
    void SetBarMax(int64_t max) override { Max = max; }
    void SetBarPosition(int64_t position) override { Position = position; }
    std::string StatusText() const override { return Status; }
    void SetStatusText(const std::string& text) override { Status = text; }
    void SetPercentText(const std::string& text) override { Percent = text; }
    void SetErrorText(const std::string& text) override { Error = text; }
};

class ProgressOutputer : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock reads Now at each call, so a test moves time on by adding to it. The function
        // captures the fixture, which is why TearDown has to take it out before the fixture is
        // gone.
        TConvertStatus::SetClock([this] { return Now; });
    }
    void TearDown() override { TConvertStatus::SetClock(nullptr); }
    // The run window's outputer on the fake window, told the status's events.
    void Bind(TProgressConvertOutputer& outputer, TConvertStatus& status) {
        outputer.Setup(nullptr, &View);
        // Bind takes no argument, so the status whose events it is to follow must already be in
        // the field.
        outputer.Status = &status;
        outputer.Bind();
    }
    // Counted in milliseconds: adding 10000 shows up as 00:00:10.
    double Now = 1000000;
    TFakeProgressView View;
};

}  // namespace

TEST_F(ProgressOutputer, UpdateStepFollowsTheTotalRows) {
    // The step is about a hundredth of the total, held between 1 and 100: 250 rows give 3, and
    // 10001 still give 100. The last total is 2 to the power of 32 plus 100; cut to 32 bits it
    // would be 100 and give a step of 1.
    struct Case {
        int64_t total, step;
    } cases[] = {{-1, 1},      {0, 1},       {99, 1},        {100, 1},         {250, 3},
                 {10000, 100}, {10001, 100}, {2000000, 100}, {4294967396, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        TConvertStatus status;
        TProgressConvertOutputer outputer;
        Bind(outputer, status);
        status.TotalRows = c.total;
        status.Start();
        EXPECT_EQ(outputer.Monitor().UpdateStep(), c.step);
    }
}

TEST_F(ProgressOutputer, ProgressShowsPercentElapsedAndRemainingOnlyOnTheStep) {
    TGUIProgressMonitor monitor;
    monitor.Setup(&View);
    monitor.StartTick = Now;
    monitor.SetTotal(400);
    monitor.SetUpdateStep(4);
    Now += 10000;  // ten seconds for the first hundred rows
    monitor.Progress(100);
    EXPECT_EQ(View.Position, 100);
    EXPECT_EQ(View.Percent, "25 %");
    // A hundred rows took ten seconds and three hundred are left, hence thirty seconds remaining.
    EXPECT_EQ(View.Status, "100 records / 400 records    Elapsed: 00:00:10    Remaining: 00:00:30");
    monitor.Progress(101);  // not a multiple of the step: nothing changes
    EXPECT_EQ(View.Position, 100);

    // An unknown total: the bar grows with the rows and the total reads "> done".
    monitor.SetTotal(-1);
    monitor.Progress(200);
    EXPECT_TRUE(monitor.Indeterminate);
    // The maximum is kept one above the rows done, 201 for 200, so the bar does not look full
    // while the end is unknown. No remaining time can be worked out either, so it stays at zero.
    EXPECT_EQ(View.Max, 201);
    EXPECT_EQ(View.Status,
              "200 records / > 200 records    Elapsed: 00:00:10    Remaining: 00:00:00");
    // The final position sets maximum and position alike and does not wait for a multiple of the
    // step.
    monitor.SetFinalPosition(250);
    EXPECT_EQ(View.Max, 250);
    EXPECT_EQ(View.Position, 250);

    monitor.SetUpdateStep(0);  // stored as 1
    EXPECT_EQ(monitor.UpdateStep(), 1);
}

TEST_F(ProgressOutputer, CountsBeyondInt32ReachTheBarAndTheTexts) {
    TConvertStatus status;
    TProgressConvertOutputer outputer;
    Bind(outputer, status);
    // Both this total and its half lie above 2147483647, the largest 32-bit signed value, so a
    // narrowed count on the way to the view would show.
    status.TotalRows = 6000000000;
    status.Start();
    EXPECT_EQ(View.Max, 6000000000);
    Now += 10000;
    status.Converted = 3000000000;
    status.FireProgress();
    EXPECT_EQ(View.Position, 3000000000);
    EXPECT_EQ(View.Percent, "50 %");
    EXPECT_EQ(
        View.Status,
        "3000000000 records / 6000000000 records    Elapsed: 00:00:10    Remaining: 00:00:10");
    status.Converted = 6000000000;
    status.Done();
    EXPECT_EQ(View.Position, 6000000000);
    EXPECT_EQ(View.Percent, "100 %");
    // The closing text leaves out the total and the remaining time.
    EXPECT_EQ(View.Status, "6000000000 records,    Elapsed: 00:00:10.    ");
}

TEST_F(ProgressOutputer, ATotalThatArrivesDuringTheRunIsShownFromThen) {
    TConvertStatus status;
    TProgressConvertOutputer outputer;
    Bind(outputer, status);
    status.Start();  // the count still runs: unknown
    status.Converted = 50;
    // While the total is unknown the step is 1, so a count of 50 is shown at once.
    status.FireProgress();
    EXPECT_EQ(View.Status.rfind("50 records / > 50 records", 0), 0u) << View.Status;
    // The new total is just stored in the status. The next progress event picks it up, and the
    // maximum, percentage and step follow without a new start.
    status.TotalRows = 400;
    status.Converted = 100;
    status.FireProgress();
    EXPECT_EQ(View.Max, 400);
    EXPECT_EQ(View.Percent, "25 %");
    EXPECT_EQ(outputer.Monitor().UpdateStep(), 4);
}

TEST_F(ProgressOutputer, BatchOutputerCountsFinishedItemsInItsUnit) {
    TProgressBatchOutputer batch;
    batch.Setup(&View, "tables");
    batch.Start();
    batch.SetItemCount(4);
    batch.BeginItem("orders");
    batch.SetItemDest("/out/orders.csv");
    batch.SetItemStatus("Success");
    batch.BeginItem("gone");
    batch.SetItemDest("/out/gone.csv");
    batch.SetItemStatus("Failed");  // a failed item does not count as done
    EXPECT_EQ(batch.DoneCount, 1);
    // One of four items succeeded, so 25 percent, although two have ended.
    EXPECT_EQ(View.Percent, "25 %");
    EXPECT_EQ(View.Status.rfind("1 tables / 4 tables    Elapsed: ", 0), 0u) << View.Status;
    batch.Finish(1234);
    EXPECT_NE(View.Status.find("    Total Records: 1234"), std::string::npos);
}
