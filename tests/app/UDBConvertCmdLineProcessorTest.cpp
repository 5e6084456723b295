/*
 * Checks where the command-line processor takes its source logon from and what it logs about it.
 * RunLogged builds a factory and a processor, adds a log file parameter and returns the log text,
 * which the tests then search. Logon parameters come first, the session file's section is the
 * fallback, and having neither is an error.
 */
#include <gtest/gtest.h>

#include "app/UVellmar.h"

#include <cstdio>

#include "app/UDBConvertCmdLineProcessor.h"
#include "db/UDBObjectFactory.h"
#include "db/ULogonOption.h"
#include "db/UPostgresDBLogonOption.h"
#include "support/UPgTestSupport.h"
#include "support/UTestSupport.h"

namespace {

// Runs the processor with a source database factory and returns the text it logged into
// a fresh log file in `dir`.
std::string RunLogged(const std::string& dir, std::vector<std::string> params,
                      bool* result = nullptr) {
    RegisterPostgresLogonUnits();
    std::string log = dir + "run.log";
    // Several runs share one directory, so the old log is removed; otherwise a later search could
    // match a line of an earlier run.
    std::remove(log.c_str());
    params.push_back("logfile=" + log);
    // Declared before the processor, which is given its address, so it is destroyed after it.
    TDBObjectFactory factory("Postgres");
    TDBConvertCmdLineProcessor processor;
    processor.SetSourceDBObjectFactory(&factory);
    bool done = processor.Process(params);
    if (result) *result = done;
    return TestSupport::ReadFile(log);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CmdLineLogonPg : public TPgTest {};

}  // namespace

TEST(CmdLineLogon, WithoutLogonParametersOrSectionTheSourceCannotLogOn) {
    TestSupport::UseScratchHome();
    InitializeCoreUnits();
    // Starts as the opposite of the expected result, so the check below proves that RunLogged set
    // it.
    bool done = true;
    std::string dir = TestSupport::ScratchDir();
    std::string log = RunLogged(dir, {}, &done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(Has(log, "] [error]\tCan not logon Source DB, no cmd params, no ini values.\r\n"))
        << log;

    // The file exists but has no logon section, which ends in the same error as no session file at
    // all.
    std::string session = dir + "nosection.uld";
    TestSupport::WriteFile(session, "[Unload]\r\nConvertType=TableToSelectFile\r\n");
    EXPECT_TRUE(Has(RunLogged(dir, {"session=" + session}), "Can not logon Source DB"));

    TDBConvertCmdLineProcessor withoutDatabase;  // a product without a source database
    EXPECT_TRUE(withoutDatabase.Process({"logfile=" + dir + "nodb.log"}));
}

TEST_F(CmdLineLogonPg, LogonParametersAloneLogOnAndSayWhere) {
    TestSupport::UseScratchHome();
    InitializeCoreUnits();
    bool done = false;
    std::string log = RunLogged(TestSupport::ScratchDir(), PgTest::LogonParams("postgres"), &done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(Has(log, "] [info]\tLogged on to " + PgTest::User() + "@" + PgTest::Host() + ":" +
                             PgTest::Port() + ":postgres (PostgreSQL "))
        << log;
    EXPECT_FALSE(Has(log, "[error]")) << log;
}

TEST_F(CmdLineLogonPg, TheSessionSectionIsUsedOnlyWithoutLogonParameters) {
    TestSupport::UseScratchHome();
    InitializeCoreUnits();
    std::string dir = TestSupport::ScratchDir();
    std::string session = dir + "export.uld";
    // Writes working logon values into the session file, so both runs below could log on from it.
    TPostgresDBLogonOption option;
    option.LoadFromParams(PgTest::LogonParams("postgres"));
    option.SaveToIni(session, "SourceDB");

    std::string log = RunLogged(dir, {"SESSION=" + session});
    EXPECT_TRUE(Has(log, "[info]\tLogged on to ")) << log;
    EXPECT_TRUE(Has(log, "[info]\t" + session + "\r\n")) << log;  // the session run began

    // server= counts as logon parameters even without database=, so the section is unused.
    log = RunLogged(dir, {"session=" + session, "server=127.0.0.1", "port=1"});
    // No database= was given, so the message has an empty place before the full stop.
    EXPECT_TRUE(Has(log, "] [error]\tCan not via cmd login database . ")) << log;
    EXPECT_FALSE(Has(log, "Logged on to")) << log;
}
