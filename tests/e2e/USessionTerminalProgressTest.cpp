// The progress line of an unattended run: drawn on a terminal only, one line per item, and
// never written to a log file or a pipe.
#include <gtest/gtest.h>

#include <regex>

#include "e2e/USessionExportFixture.h"
#include "platform/UStrUtil.h"
#include "support/UTestSupport.h"

using TestSupport::ReadFile;

namespace {

// Runs the command with standard error on a new terminal and prints what the terminal got.
constexpr const char* kOnTerminal =
    "import os, pty, subprocess, sys\n"
    "master, slave = os.openpty()\n"
    "p = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,\n"
    "                     stderr=slave)\n"
    "os.close(slave)\n"
    "seen = b''\n"
    "while True:\n"
    "    try:\n"
    "        chunk = os.read(master, 65536)\n"
    "    except OSError:\n"
    "        break\n"
    "    if not chunk:\n"
    "        break\n"
    "    seen += chunk\n"
    "sys.stdout.buffer.write(seen)\n"
    "sys.exit(p.wait())\n";

// A progress line's redraw, or the final state of one.
bool ShowsProgress(const std::string& text) {
    return text.find("\x1b[K") != std::string::npos ||
           text.find(" rows, 100%") != std::string::npos;
}

}  // namespace

class TerminalProgress : public SessionExportPg {
protected:
    // The program with the logon, the session and the extra arguments, as argv words.
    std::vector<std::string> Command(const std::vector<std::string>& extra) {
        std::vector<std::string> words = {Env("VELLMAR_BIN")};
        for (const std::string& word : Logon()) words.push_back(word);
        words.push_back("session=" + dir_ + "two.ula");
        words.insert(words.end(), extra.begin(), extra.end());
        return words;
    }
    TestSupport::TRunResult OnTerminal(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"-c", kOnTerminal};
        for (const std::string& word : Command(extra)) args.push_back(word);
        return TestSupport::RunProgram("/usr/bin/python3", args, {"VELLMAR_HOME=" + home_});
    }
};

TEST_F(TerminalProgress, ATerminalGetsOneLinePerItemAndLogsAndPipesGetNone) {
    WriteSession(dir_ + "two.ula",
                 {"ConvertType=TableSetToSelectFileSet", "SourceType=TableSet", "DestType=CsvSet",
                  "SourceSchema=" + schema_, "SelectedItems=items,tags",
                  "DestFolder=" + dir_ + "out", "FileExt=csv", "Encoding=UTF-8",
                  "DestDelimiter=,", "DestQuotedBy=\"", "DestHeader=-1"});

    TestSupport::TRunResult shown = OnTerminal({});
    ASSERT_EQ(shown.exitCode, 0) << shown.out << shown.err;
    // Each item's line is drawn from the start of the line, the rest of the old one erased,
    // and left standing when the item ends: the items' final states, in order.
    std::vector<std::string> finals;
    for (std::string line : StrUtil::Split(shown.out, '\n')) {
        // The terminal ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t last = line.rfind('\r');
        if (last == std::string::npos) continue;
        std::string drawn = line.substr(last + 1);
        ASSERT_GE(drawn.size(), 3u) << line;
        EXPECT_EQ(drawn.substr(drawn.size() - 3), "\x1b[K") << line;
        finals.push_back(drawn.substr(0, drawn.size() - 3));
    }
    ASSERT_EQ(finals.size(), 2u) << shown.out;
    // An item of a few rows may end within a millisecond, before a rate can be measured.
    auto final = [&](const std::string& rows) {
        return std::regex("From Table: " + schema_ + "\\." + rows +
                          R"((, \d+ rows/s)?, 00:00:\d\d)");
    };
    EXPECT_TRUE(std::regex_match(finals[0], final("items: 3 rows, 100%"))) << finals[0];
    EXPECT_TRUE(std::regex_match(finals[1], final("tags: 2 rows, 100%"))) << finals[1];

    // Standard error into a pipe, or a log file asked for: no progress line anywhere.
    std::vector<std::string> words = Command({});
    TestSupport::TRunResult piped = TestSupport::RunProgram(
        words[0], std::vector<std::string>(words.begin() + 1, words.end()),
        {"VELLMAR_HOME=" + home_});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_FALSE(ShowsProgress(piped.err)) << piped.err;

    TestSupport::TRunResult logged = OnTerminal({"logfile=" + dir_ + "quiet.log"});
    ASSERT_EQ(logged.exitCode, 0) << logged.out;
    EXPECT_FALSE(ShowsProgress(logged.out)) << logged.out;
    EXPECT_FALSE(ReadFile(dir_ + "quiet.log").empty());
    EXPECT_FALSE(ShowsProgress(ReadFile(dir_ + "quiet.log")));
}
