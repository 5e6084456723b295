// Runs of the real program: run mode, information requests, start failures.
#include <gtest/gtest.h>

#include "support/UTestSupport.h"

using TestSupport::RunVellmar;

namespace {
// No display at all: a window attempt would fail, so a clean run proves none was made.
const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

std::vector<std::string> WithHome(const std::string& home) {
    std::vector<std::string> env = kNoDisplay;
    env.push_back("VELLMAR_HOME=" + home);
    return env;
}
}  // namespace

TEST(ProgramRun, AnyParameterRunsUnattendedWithoutDisplayAndLogsToTheLogFile) {
    std::string home = TestSupport::UseScratchHome();
    std::string log = TestSupport::ScratchDir() + "run.log";
    auto result = RunVellmar({"just-a-word", "LogFile=" + log}, WithHome(home));
    EXPECT_EQ(result.exitCode, 3) << result.err;  // nothing to log on to: a failed logon
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Can not logon Source DB, no cmd params, no ini values.\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(TestSupport::ReadFile(log).find("] [error]\t"), std::string::npos);
}

TEST(ProgramRun, VersionAndHelpGoToStandardOutput) {
    auto version = RunVellmar({"--version"}, kNoDisplay);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("Vellmar ", 0), 0u);
    auto help = RunVellmar({"--help"}, kNoDisplay);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Exit codes"), std::string::npos);
}

TEST(ProgramRun, StartFailureGoesToStandardErrorAndTheLogWithExitCodeTwo) {
    std::string home = TestSupport::UseScratchHome();
    TestSupport::WriteFile(home + "data", "a file where the data folder should be");
    std::string log = TestSupport::ScratchDir() + "fail.log";
    auto result = RunVellmar({"logfile=" + log}, WithHome(home));
    std::string expected = "Cannot create \"" + home + "data/Vellmar\"";
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
    EXPECT_NE(TestSupport::ReadFile(log).find("] [error]\t" + expected), std::string::npos);
}
