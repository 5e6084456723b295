#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/UHeldLines.h"

// Lines beyond the memory limit go on in a temporary file; the replay gives every line back
// once, in the order of arrival, with its logger and level.
TEST(HeldLines, LinesBeyondTheMemoryLimitComeBackInOrderWithTheirLoggers) {
    THeldLines lines;
    TLogger* log = &TLog::Global();
    std::vector<THeldLines::TLine> sent;
    const size_t lineBytes = 3000;
    for (size_t i = 0; i * lineBytes < 3 * THeldLines::kMemoryLimit; ++i) {
        THeldLines::TLine line{i % 3 == 0 ? nullptr : log,
                               i % 2 ? TLogLevel::Error : TLogLevel::Debug,
                               std::to_string(i) + std::string(lineBytes, 'x')};
        if (i == 7) line.Text.clear();
        lines.Add(line.Logger, line.Level, line.Text);
        sent.push_back(line);
    }
    for (int round = 0; round < 2; ++round) {
        std::vector<THeldLines::TLine> received;
        lines.Replay([&](const THeldLines::TLine& line) { received.push_back(line); });
        ASSERT_EQ(received.size(), round == 0 ? sent.size() : 0u);
        for (size_t i = 0; i < received.size(); ++i) {
            EXPECT_EQ(received[i].Logger, sent[i].Logger) << i;
            EXPECT_EQ(received[i].Level, sent[i].Level) << i;
            ASSERT_EQ(received[i].Text, sent[i].Text) << i;
        }
    }
}
