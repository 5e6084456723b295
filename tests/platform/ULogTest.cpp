#include <gtest/gtest.h>

#include <regex>

#include "platform/UExceptions.h"
#include "platform/ULog.h"
#include "platform/UStrUtil.h"
#include "support/UTestSupport.h"

namespace {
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
    logger.Log(static_cast<TLogLevel>(9), "odd level");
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
    std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[info\]\treached info\r\n)"
                    R"(\[[^\]]+\] \[warn\]\twarned\r\n)");
    EXPECT_TRUE(std::regex_search(text, line)) << text;
    EXPECT_NE(text.find("[fatal]\tfatal\nwith a line break\r\n"), std::string::npos);
}

TEST(Log, LoggerNamesIgnoreCase) {
    EXPECT_EQ(&TLog::GetLogger("cmdline"), &TLog::GetLogger("CMDLINE"));
    EXPECT_EQ(&TLog::Global(), &TLog::GetLogger("global"));
    EXPECT_NE(&TLog::Global(), &TLog::GetLogger("cmdline"));
}

TEST(Log, FileAppenderInMissingFolderFailsWithIOErrorAtFirstLine) {
    TFileLogAppender appender(TestSupport::ScratchDir() + "missing/folder/x.log");
    EXPECT_THROW(appender.Append("[info]\tx"), EInOutError);
    TFileLogAppender silent("");
    EXPECT_NO_THROW(silent.Append("[info]\tnowhere"));
}

TEST(Log, FileLinesAreWrittenInAnsi) {
    std::string file = TestSupport::ScratchDir() + "ansi.log";
    AppendLogLine(file, "Caf\xC3\xA9 \xE4\xB8\xAD");
    std::string text = TestSupport::ReadFile(file);
    EXPECT_EQ(text.substr(text.size() - 8), "Caf\xE9 ?\r\n");
}

TEST(Log, MemoryAppenderTrimsToItsMaximumOnceEveryThousandAppends) {
    TMemoryLogAppender appender(1024);
    std::string longLine(200, 'x');
    for (int i = 0; i < 1000; ++i) appender.Append(longLine + std::to_string(i));
    EXPECT_GT(appender.GetText().size(), 100000u);  // no check before the thousandth append
    appender.Append(longLine + "last");
    std::string text = appender.GetText();
    EXPECT_EQ(StrUtil::Utf16Length(text), 1024u);
    EXPECT_EQ(text.substr(0, 6), "......");
    EXPECT_NE(text.find(longLine + "last\r\n"), std::string::npos);
    appender.Clear();
    EXPECT_EQ(appender.GetText(), "");

    TMemoryLogAppender unlimited;
    for (int i = 0; i < 1100; ++i) unlimited.Append(longLine);
    EXPECT_GT(unlimited.GetText().size(), 1100u * 200u);
}

TEST(Log, DebugLogReceivesGlobalLinesWithTimeAndTab) {
    TDebugHelper::ClearLog();
    TLog::Global().Debug("Start test");
    std::regex entry(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\t\[debug\]\tStart test\r\n$)");
    EXPECT_TRUE(std::regex_match(TDebugHelper::GetLogText(), entry)) << TDebugHelper::GetLogText();
}
