/*
 * Exercises logging from level routing to concurrent use. A line goes from a named logger to the
 * appenders added to it, and each takes it only if the level reaches its threshold; the appenders
 * collect in memory, write to a file or feed the debug log. Loggers are found again by name and
 * hold appenders by address, so a test that adds a local appender removes it before the appender
 * goes out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <regex>
#include <thread>

#include "platform/UExceptions.h"
#include "platform/ULog.h"
#include "platform/UStrUtil.h"
#include "support/UTestSupport.h"

namespace {
// Keeps lines as the logger hands them over, with the level label but without the time that the
// file appender puts in front.
class TCollectingAppender : public TLogAppender {
public:
    void Append(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};
}  // namespace

TEST(Log, LevelsRouteToAppendersByThreshold) {
    std::string file = TestSupport::ScratchDir() + "cmd.log";
    TLogger& logger = TLog::GetLogger("routing-test");
    TCollectingAppender debugLog, errorLog;
    errorLog.SetErrorLevel();
    TFileLogAppender fileLog(file);
    fileLog.SetInfoLevel();
    logger.AddAppender(&debugLog);
    logger.AddAppender(&fileLog);
    logger.AddAppender(&errorLog);
    logger.Info("reached info");
    logger.Log(TLogLevel::Warn, "warned");
    logger.Log(TLogLevel::Fatal, "fatal\nwith a line break");
    // 9 is no level used elsewhere here. The label falls back to [debug], yet the line still
    // reaches errorLog, so label and threshold are decided separately.
    logger.Log(static_cast<TLogLevel>(9), "odd level");
    // The logger outlives these locals, so they are taken off before they are destroyed. The Error
    // call that follows must then reach none of them.
    logger.RemoveAppender(&debugLog);
    logger.RemoveAppender(&fileLog);
    logger.RemoveAppender(&errorLog);
    logger.Error("nobody listens");

    EXPECT_EQ(debugLog.lines, (std::vector<std::string>{"[info]\treached info", "[warn]\twarned",
                                                        "[fatal]\tfatal\nwith a line break",
                                                        "[debug]\todd level"}));
    EXPECT_EQ(errorLog.lines, (std::vector<std::string>{"[fatal]\tfatal\nwith a line break",
                                                        "[debug]\todd level"}));
    std::string text = TestSupport::ReadFile(file);
    // In the file each entry starts with a bracketed time down to the millisecond and ends in CR
    // LF. A break inside a message stays as it was, as the find below checks.
    std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[info\]\treached info\r\n)"
                    R"(\[[^\]]+\] \[warn\]\twarned\r\n)");
    EXPECT_TRUE(std::regex_search(text, line)) << text;
    EXPECT_NE(text.find("[fatal]\tfatal\nwith a line break\r\n"), std::string::npos);
}

TEST(Log, LoggerNamesIgnoreCase) {
    // Comparing addresses proves that both spellings share one logger, with the same appenders,
    // and not two equal ones.
    EXPECT_EQ(&TLog::GetLogger("cmdline"), &TLog::GetLogger("CMDLINE"));
    EXPECT_EQ(&TLog::Global(), &TLog::GetLogger("global"));
    EXPECT_NE(&TLog::Global(), &TLog::GetLogger("cmdline"));
}

TEST(Log, FileAppenderInMissingFolderFailsWithIOErrorAtFirstLine) {
    // Construction must succeed even though the folder does not exist; the file is first needed
    // when a line is appended. An empty file name means that lines are dropped without an error.
    TFileLogAppender appender(TestSupport::ScratchDir() + "missing/folder/x.log");
    EXPECT_THROW(appender.Append("[info]\tx"), EInOutError);
    TFileLogAppender silent("");
    EXPECT_NO_THROW(silent.Append("[info]\tnowhere"));
}

TEST(Log, FileLinesAreWrittenInAnsi) {
    std::string file = TestSupport::ScratchDir() + "ansi.log";
    AppendLogLine(file, "Caf\xC3\xA9 \xE4\xB8\xAD");
    std::string text = TestSupport::ReadFile(file);
    // The start of the line varies, so only its tail is compared: "Caf", E9, a space, "?", CR and
    // LF make 8 bytes. The Chinese character is not in the code page and becomes "?".
    EXPECT_EQ(text.substr(text.size() - 8), "Caf\xE9 ?\r\n");
}

TEST(Log, MemoryAppenderTrimsToItsMaximumOnceEveryThousandAppends) {
    TMemoryLogAppender appender(1024);
    std::string longLine(200, 'x');
    for (int i = 0; i < 1000; ++i) appender.Append(longLine + std::to_string(i));
    EXPECT_GT(appender.GetText().size(), 100000u);  // no check before the thousandth append
    appender.Append(longLine + "last");
    std::string text = appender.GetText();
    // The maximum counts UTF-16 units and includes the six dots that mark the cut. Text is dropped
    // from the front, so the newest line must survive whole.
    EXPECT_EQ(StrUtil::Utf16Length(text), 1024u);
    EXPECT_EQ(text.substr(0, 6), "......");
    EXPECT_NE(text.find(longLine + "last\r\n"), std::string::npos);
    appender.Clear();
    EXPECT_EQ(appender.GetText(), "");

    // Without an argument there is no maximum, so 1100 appends go past the thousandth without a
    // cut.
    TMemoryLogAppender unlimited;
    for (int i = 0; i < 1100; ++i) unlimited.Append(longLine);
    EXPECT_GT(unlimited.GetText().size(), 1100u * 200u);
}

TEST(Log, DebugLogReceivesGlobalLinesWithTimeAndTab) {
    // The debug log is shared, and regex_match must cover its whole text, so lines left by earlier
    // logging would make the match fail.
    TDebugHelper::ClearLog();
    TLog::Global().Debug("Start test");
    std::regex entry(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\t\[debug\]\tStart test\r\n$)");
    EXPECT_TRUE(std::regex_match(TDebugHelper::GetLogText(), entry)) << TDebugHelper::GetLogText();
}

TEST(Log, ThreadsLogAtOnceWithoutLosingOrTearingLines) {
    constexpr int kThreads = 4, kLines = 2000;
    std::string file = TestSupport::ScratchDir() + "threads.log";
    // The count below must see only the lines of this run, so a file left there earlier has to go.
    std::remove(file.c_str());
    TLogger& logger = TLog::GetLogger("thread-test");
    TMemoryLogAppender memory;
    TFileLogAppender fileLog(file);
    logger.AddAppender(&memory);
    logger.AddAppender(&fileLog);
    std::atomic<bool> done{false};
    // Appenders come and go and loggers are made while lines are sent.
    std::thread churn([&] {
        // The passing appender lives for one turn, so this relies on no thread using it once
        // RemoveAppender has returned. The remainder limits the names to 50: the first turns
        // create loggers, later ones look them up.
        for (int i = 0; !done; ++i) {
            TCollectingAppender passing;
            logger.AddAppender(&passing);
            TLog::GetLogger("thread-test-" + std::to_string(i % 50)).Info("x");
            logger.RemoveAppender(&passing);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                logger.Info("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    // The writers are joined before done is set, so appenders keep changing until the last line is
    // sent. Only when churn has ended as well are the two lasting appenders removed and their text
    // read.
    for (auto& w : writers) w.join();
    done = true;
    churn.join();
    logger.RemoveAppender(&memory);
    logger.RemoveAppender(&fileLog);

    std::vector<std::string> memoryLines = StrUtil::SplitLines(memory.GetText());
    std::vector<std::string> fileLines = StrUtil::SplitLines(TestSupport::ReadFile(file));
    for (auto* lines : {&memoryLines, &fileLines}) {
        // An empty piece after the final break is not a line; without it the count must be 4 *
        // 2000 = 8000.
        if (!lines->empty() && lines->back().empty()) lines->pop_back();
        ASSERT_EQ(lines->size(), size_t{kThreads * kLines});
        // Holds the line number due next from each thread, so a lost, doubled or swapped line
        // shows up as a mismatch. Lines of different threads may interleave freely.
        std::vector<int> next(kThreads, 0);
        // The thread number is matched as one digit, which is enough for up to ten threads;
        // raising kThreads beyond that needs a wider pattern.
        std::regex shape(R"(.*\[info\]\tthread (\d) line (\d+))");
        for (const std::string& line : *lines) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
            int t = std::stoi(m[1]);
            // Each thread's lines arrive whole and in its own order.
            EXPECT_EQ(std::stoi(m[2]), next[t]++) << line;
        }
    }
}
