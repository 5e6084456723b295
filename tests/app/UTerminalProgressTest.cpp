// The progress line's text against a fixed clock: the rate appears once it can be measured.
#include <gtest/gtest.h>

#include "app/UTerminalProgress.h"
#include "engine/UConvertStatus.h"

namespace {

class TerminalProgressLine : public ::testing::Test {
protected:
    void SetUp() override {
        TConvertStatus::SetClock([this] { return Now; });
    }
    void TearDown() override { TConvertStatus::SetClock(nullptr); }
    double Now = 5000000;
};

}  // namespace

TEST_F(TerminalProgressLine, AnItemEndsOnItsFinalStateWithTheRateOnceAMillisecondHasPassed) {
    struct TCase {
        double elapsedMs;
        int64_t total, converted;
        std::string line;
    } cases[] = {
        {0.4, 2, 2, "tags: 2 rows, 100%, 00:00:00"},
        {1, 2, 2, "tags: 2 rows, 100%, 2000 rows/s, 00:00:00"},
        {1500, -1, 3000, "tags: 3000 rows, 2000 rows/s, 00:00:02"},
        {4000, 1000, 500, "tags: 500 rows, 50%, 125 rows/s, 00:00:04"},
        {3723000, 0, 0, "tags: 0 rows, 0 rows/s, 01:02:03"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line);
        TConvertStatus status;
        TTerminalProgressOutputer outputer;
        outputer.Status = &status;
        outputer.Bind();
        status.SourceDesc = "tags";
        status.TotalRows = c.total;
        testing::internal::CaptureStderr();
        status.Start();
        status.Converted = c.converted;
        Now += c.elapsedMs;
        status.Done();
        std::string shown = testing::internal::GetCapturedStderr();
        // Drawn at the start, redrawn at the end and left standing.
        std::string last = "\r" + c.line + "\x1b[K\n";
        ASSERT_GE(shown.size(), last.size()) << shown;
        EXPECT_EQ(shown.substr(shown.size() - last.size()), last) << shown;
        EXPECT_EQ(shown.rfind("\rtags: 0 rows", 0), 0u) << shown;
    }
}
