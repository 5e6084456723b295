// Tables exported side by side over several connections (jobs=N, session key Jobs): the
// files, the log and the exit code of a run of one connection, one snapshot for all of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>

#include "e2e/USessionExportFixture.h"
#include "platform/UStrUtil.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

using TestSupport::ReadFile;
namespace fs = std::filesystem;

namespace {
// The log's lines without their time stamps and durations.
std::string Steady(const std::string& log) {
    static const std::regex stamp(R"(^\[[^\]]*\] )");
    static const std::regex elapsed(R"(Elapsed: \d\d:\d\d:\d\d)");
    std::string out;
    for (const std::string& line : StrUtil::SplitLines(log))
        out +=
            std::regex_replace(std::regex_replace(line, stamp, ""), elapsed, "Elapsed: -") + "\n";
    return out;
}

// The manifest's items, one line each, read by Python's json.
constexpr const char* kManifestItems = R"(
import json, os, sys
for s in json.load(open(sys.argv[1]))['sessions']:
    for i in s['items']:
        print(i['source'], os.path.basename(i['output'] or '-'), i['rows'], i['bytes'], i['sha256'], i['status'])
)";
}  // namespace

class SessionJobsPg : public SessionExportPg {
protected:
    std::vector<std::string> TablesSession(const std::string& items, const std::string& folder) {
        std::vector<std::string> keys = {"ConvertType=TableSetToSelectFileSet",
                                         "SourceType=TableSet",
                                         "DestType=CsvSet",
                                         "SourceSchema=" + schema_,
                                         "SelectedItems=" + items,
                                         "DataFolder=" + dir_ + folder,
                                         "FileExt=csv"};
        for (const std::string& key : CsvKeys()) keys.push_back(key);
        return keys;
    }
    // Waits until the query on `held` answers `value`; false when it never does.
    static bool WaitForValue(TUniConnection& held, const std::string& sql,
                             const std::string& value) {
        TUniQuery query(held);
        query.SQL = sql;
        return TestSupport::WaitUntil([&] {
            query.Open();
            bool answered = query.Fields(0).AsString() == value;
            query.Close();
            return answered;
        });
    }
    // The backends of the run that wait at the gate in `relation` (a pattern), without the
    // count that reads it beside them.
    std::string WaitingIn(const std::string& relation) const {
        return "from pg_stat_activity where wait_event_type = 'Lock' and query like '%\"" +
               schema_ + "\".\"" + relation + "%' and query not like '%count(1)%'";
    }
    // Every file of the folder with its bytes.
    std::map<std::string, std::string> Files(const std::string& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(dir_ + folder))
            files[entry.path().filename().string()] = ReadFile(entry.path().string());
        return files;
    }
};

TEST_F(SessionJobsPg, SideBySideTheFilesLogAndExitCodeAreThoseOfOneConnection) {
    const std::string s = schema_ + ".";
    // Tables of many sizes and values, a view that fails on its third row, two names that
    // make one file name (the second is refused), and a table that is not there.
    Psql("create table " + s +
         "empty (id int);"
         "create table " +
         s +
         "one as select 1 as id, 'x,\"y\"' as t, null::numeric as n;"
         "create table " +
         s +
         "mid as select g as id, md5(g::text) as t, g / 7.0 as n "
         "  from generate_series(1, 3000) g;"
         "create table " +
         s +
         "big as select g as id, repeat('v', g % 50) as t "
         "  from generate_series(1, 40000) g;"
         "create view " +
         s +
         "bad as select 10 / (3 - g) as v from generate_series(1, 5) g;"
         "create table " +
         s + "\"a/b\" (v text); insert into " + s +
         "\"a/b\" values ('slash');"
         "create table " +
         s + "a_b (v text); insert into " + s +
         "a_b values ('underscore');"
         "create table " +
         s + "last as select g from generate_series(1, 10) g;");
    const std::string items = "big,empty,one,bad,mid,\"a/b\",a_b,missing,last";
    struct TCase {
        std::string name;
        std::vector<std::string> sessionKeys;
        std::vector<std::string> params;
    };
    const std::vector<TCase> cases = {
        {"serial", {}, {}},
        {"jobs=3 on the command line", {}, {"jobs=3"}},
        {"session key Jobs=2", {"Jobs=2"}, {}},
        {"the command line over the key", {"Jobs=x"}, {"jobs=2"}},
    };
    std::map<std::string, std::string> serialFiles;
    std::string serialLog, serialManifest;
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string folder = "out" + std::to_string(i);
        std::vector<std::string> keys = TablesSession(items, folder);
        keys.insert(keys.end(), c.sessionKeys.begin(), c.sessionKeys.end());
        WriteSession(dir_ + "tables.ula", keys);
        fs::remove(dir_ + "run.log");
        std::vector<std::string> args = {"session=" + dir_ + "tables.ula",
                                         "manifest=" + dir_ + "run.json"};
        args.insert(args.end(), c.params.begin(), c.params.end());
        auto result = Run(args);
        std::string log = ReadFile(dir_ + "run.log");
        EXPECT_EQ(result.exitCode, 5) << result.err << log;
        std::map<std::string, std::string> files = Files(folder);
        std::string manifest = TestSupport::RunPython(kManifestItems, {dir_ + "run.json"});
        if (i == 0) {
            // What a run of one connection does, seen once.
            EXPECT_EQ(files.size(), 6u);
            EXPECT_EQ(files["a_b.csv"], "\"v\"\r\n\"slash\"\r\n");
            // The table after the failing view has its own columns.
            EXPECT_EQ(StrUtil::SplitLines(files["mid.csv"]).size(), 3001u);
            EXPECT_NE(log.find("Failed (partly) 3 tables"), std::string::npos) << log;
            EXPECT_EQ(TestSupport::RunPython(kCsvRecords, {dir_ + folder + "/one.csv"}),
                      "id|t|n\n1|x,\"y\"|\n");
            serialFiles = files;
            serialLog = Steady(log);
            serialManifest = manifest;
            continue;
        }
        EXPECT_EQ(files, serialFiles);
        // The same lines in the same order, items and summary alike; the file names differ
        // only by the folder.
        std::string steady = StrUtil::ReplaceAll(Steady(log), "/" + folder + "/", "/out0/");
        EXPECT_EQ(steady, serialLog);
        EXPECT_EQ(manifest, serialManifest);
    }
}

TEST_F(SessionJobsPg, SideBySideEveryConnectionReadsTheRunsSnapshot) {
    const std::string s = schema_ + ".";
    // After a plain table (a session reads its first item's columns as it loads), two
    // views wait at the test's gate on their first row; the table after them is read once
    // the gate opens.
    std::string gate = "length(pg_advisory_lock_shared(" + std::to_string(GateLock()) + ")::text)";
    Psql("create table " + s +
         "rows as select g from generate_series(1, 3) g;"
         "create view " +
         s + "first as select g, case when g = 1 then " + gate + " end as gate from " + s +
         "rows;"
         "create view " +
         s + "second as select g, case when g = 1 then " + gate + " end as gate from " + s +
         "rows;"
         "create table " +
         s + "after (g int); insert into " + s + "after values (1);");
    WriteSession(dir_ + "gated.ula", TablesSession("rows,first,second,after", "out"));
    auto held = HoldGate();
    auto program = StartRun({"session=" + dir_ + "gated.ula", "jobs=2"});
    // Both views wait at once: two connections export side by side.
    ASSERT_TRUE(WaitForValue(*held, "select count(*) " + WaitingIn(""), "2"))
        << "the two views never waited together";
    held->ExecSQL("insert into " + s + "after values (2)");
    held->ExecSQL("insert into " + s + "rows values (4)");
    held->ExecSQL("select pg_advisory_unlock(" + std::to_string(GateLock()) + ")");
    auto result = TestSupport::WaitProgram(program);
    EXPECT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
    EXPECT_EQ(TestSupport::RunPython(kCsvRecords, {dir_ + "out/after.csv"}), "g\n1\n");
    EXPECT_EQ(TestSupport::RunPython(kCsvRecords, {dir_ + "out/rows.csv"}), "g\n1\n2\n3\n");
    for (const char* view : {"first", "second"})
        EXPECT_EQ(TestSupport::RunPython(kCsvRecords, {dir_ + "out/" + view + ".csv"}),
                  "g|gate\n1|0\n2|\n3|\n");
}

TEST_F(SessionJobsPg, WrongJobsAreRefusedAndSharedOutputsRunInTurn) {
    Psql("create table " + schema_ + ".a as select 1 as id; create table " + schema_ +
         ".b as select 2 as id;");
    struct TCase {
        std::string sessionKey;
        std::string param;
        int exitCode;
        std::string message;
    };
    const std::vector<TCase> cases = {
        {"", "jobs=0", 2, "Parameter \"jobs\" is \"0\"; it must be a whole number from 1 to 64."},
        {"", "jobs=65", 2, "Parameter \"jobs\" is \"65\"; it must be a whole number from 1 to 64."},
        {"", "jobs=two", 2, "Parameter \"jobs\" is \"two\"; it must be a whole number"},
        {"Jobs=-1", "", 4, "the key Jobs is \"-1\"; it must be a whole number from 1 to 64."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sessionKey + c.param);
        std::vector<std::string> keys = TablesSession("a,b", "out");
        if (!c.sessionKey.empty()) keys.push_back(c.sessionKey);
        WriteSession(dir_ + "ab.ula", keys);
        std::vector<std::string> args = {"session=" + dir_ + "ab.ula"};
        if (!c.param.empty()) args.push_back(c.param);
        auto result = Run(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir_ + "out/a.csv"));
    }
    // Items that write into one file cannot run side by side: the run says so and writes
    // the file of a run of one connection.
    std::vector<std::string> shared = {
        "ConvertType=TableSetToSelectFile", "SourceType=TableSet", "DestType=Csv",
        "SourceSchema=" + schema_,          "SelectedItems=a,b",   "DataFile=" + dir_ + "ab.csv"};
    for (const std::string& key : CsvKeys()) shared.push_back(key);
    WriteSession(dir_ + "ab.uls", shared);
    auto result = Run({"session=" + dir_ + "ab.uls", "jobs=2"});
    std::string log = ReadFile(dir_ + "run.log");
    EXPECT_EQ(result.exitCode, 0) << result.err << log;
    EXPECT_NE(log.find("Jobs: the items run one after another: the items share one output."),
              std::string::npos)
        << log;
    EXPECT_EQ(TestSupport::RunPython(kCsvRecords, {dir_ + "ab.csv"}), "id\n1\n2\n");
}

TEST_F(SessionJobsPg, AWorkersLostConnectionFailsAtMostTheItemItWasConverting) {
    const std::string s = schema_ + ".";
    std::string tables;
    for (const char* name : {"a", "b", "c", "d", "e"})
        tables += "create table " + s + name + " as select g, '" + name +
                  "' as t from generate_series(1, 500) g;";
    Psql(tables);
    // The view waits at the test's gate on one row, so the backend of the worker that reads
    // it can be ended there: on the first row its worker is still selecting the item (its
    // sample rows), on row 2000 it is converting.
    struct TCase {
        int gateRow;
        std::string statuses;
        std::string logLine;
    };
    const std::vector<TCase> cases = {
        {1, "a Success\nslow Success\nb Success\nc Success\nd Success\ne Success\n",
         "Jobs: a connection of the run was lost before "},
        {2000, "a Success\nslow Failed\nb Success\nc Success\nd Success\ne Success\n",
         "terminating connection due to administrator command"},
    };
    const std::string items = "a,slow,b,c,d,e";
    std::string gate = "length(pg_advisory_lock_shared(" + std::to_string(GateLock()) + ")::text)";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.gateRow);
        Psql("create or replace view " + s +
             "slow as select g, case when g = " + std::to_string(c.gateRow) + " then " + gate +
             " end as gate from generate_series(1, 3000) g;");
        std::string serialFolder = "serial" + std::to_string(c.gateRow);
        std::string lostFolder = "lost" + std::to_string(c.gateRow);
        WriteSession(dir_ + "serial.ula", TablesSession(items, serialFolder));
        auto serial = Run({"session=" + dir_ + "serial.ula"});
        ASSERT_EQ(serial.exitCode, 0) << serial.err;
        std::map<std::string, std::string> serialFiles = Files(serialFolder);

        WriteSession(dir_ + "lost.ula", TablesSession(items, lostFolder));
        fs::remove(dir_ + "run.log");
        auto held = HoldGate();
        auto program =
            StartRun({"session=" + dir_ + "lost.ula", "jobs=3", "manifest=" + dir_ + "run.json"});
        // The worker's statement, not the count that reads the view beside it.
        ASSERT_TRUE(WaitForValue(
            *held, "select count(pg_terminate_backend(pid)) " + WaitingIn("slow\""), "1"))
            << "the view's worker never waited at the gate";
        held->ExecSQL("select pg_advisory_unlock(" + std::to_string(GateLock()) + ")");
        auto result = TestSupport::WaitProgram(program);
        std::string log = ReadFile(dir_ + "run.log");
        bool viewFails = c.statuses.find("slow Failed") != std::string::npos;
        EXPECT_EQ(result.exitCode, viewFails ? 5 : 0) << result.err << log;
        // One entry per item, in item order.
        EXPECT_EQ(TestSupport::RunPython(
                      "import json, sys\n"
                      "for i in json.load(open(sys.argv[1]))['sessions'][0]['items']:\n"
                      "    print(i['source'], i['status'])\n",
                      {dir_ + "run.json"}),
                  c.statuses);
        std::map<std::string, std::string> files = Files(lostFolder);
        if (viewFails) {
            EXPECT_EQ(files.count("slow.csv"), 0u);
            serialFiles.erase("slow.csv");
        }
        EXPECT_EQ(files, serialFiles);
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        EXPECT_EQ(log.find("Item on index"), std::string::npos) << log;
    }
}

// The run's own connection, lost while the workers convert, takes nothing from their items:
// the snapshot it exported only read.
TEST_F(SessionJobsPg, TheRunsOwnConnectionLostWhileWorkersConvertFailsNoItem) {
    // A database of its own: the run's connection is found there among other tests' runs.
    const std::string database = "own_" + std::to_string(getpid());
    Psql("drop database if exists " + database + " with (force)");
    Psql("create database " + database);
    std::shared_ptr<void> drop(
        nullptr, [&](void*) { Psql("drop database if exists " + database + " with (force)"); });
    database_ = database;
    const std::string s = schema_ + ".";
    std::string gate = "length(pg_advisory_lock_shared(" + std::to_string(GateLock()) + ")::text)";
    auto result = TestSupport::RunProgram(
        "/usr/bin/psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", database, "-c",
                          "create schema " + schema_ +
                              ";"
                              "create table " +
                              s +
                              "a as select g from generate_series(1, 5) g;"
                              "create table " +
                              s +
                              "b as select g from generate_series(1, 7) g;"
                              "create view " +
                              s + "slow as select g, case when g = 2000 then " + gate +
                              " end as gate from generate_series(1, 3000) g;"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    WriteSession(dir_ + "own.ula", TablesSession("a,slow,b", "out"));
    auto held = HoldGate();
    auto program =
        StartRun({"session=" + dir_ + "own.ula", "jobs=3", "manifest=" + dir_ + "run.json"});
    // Once the view's worker waits, the connection that exported the snapshot is ended.
    ASSERT_TRUE(WaitForValue(*held, "select count(*) " + WaitingIn("slow\""), "1"))
        << "the view's worker never waited at the gate";
    TUniQuery ended(*held);
    ended.SQL =
        "select count(pg_terminate_backend(pid)) from pg_stat_activity where "
        "query = 'select pg_export_snapshot()' and datname = current_database()";
    ended.Open();
    EXPECT_EQ(ended.Fields(0).AsString(), "1");
    ended.Close();
    held->ExecSQL("select pg_advisory_unlock(" + std::to_string(GateLock()) + ")");
    auto run = TestSupport::WaitProgram(program);
    std::string log = ReadFile(dir_ + "run.log");
    EXPECT_EQ(run.exitCode, 0) << run.err << log;
    EXPECT_EQ(TestSupport::RunPython(kManifestItems, {dir_ + "run.json"}).find("Failed"),
              std::string::npos);
    EXPECT_EQ(StrUtil::SplitLines(ReadFile(dir_ + "out/slow.csv")).size(), 3001u);
    EXPECT_EQ(TestSupport::RunPython(kCsvRecords, {dir_ + "out/b.csv"}),
              "g\n1\n2\n3\n4\n5\n6\n7\n");
}

// The run reads the catalogue of all its tables before the first one; a table dropped or
// altered after that, before its turn, is read as it is by then: the dropped one fails
// naming itself, the renamed column is exported under its new name, the rest as usual.
TEST_F(SessionJobsPg, ATableChangedAfterTheRunReadTheCatalogueIsReadAsItIsThen) {
    const std::string s = schema_ + ".";
    std::string gate = "length(pg_advisory_lock_shared(" + std::to_string(GateLock()) + ")::text)";
    Psql("create table " + s + "first as select 1 as g;" + "create view " + s +
         "slow as select g, case when g = 1 then " + gate +
         " end as gate from generate_series(1, 2) g;"
         "create table " +
         s + "dropped as select 1 as g;" + "create table " + s +
         "renamed as select 1 as old, 2 as kept;" + "create table " + s +
         "last as select 3 as g; analyze;");
    WriteSession(dir_ + "changed.ula", TablesSession("first,slow,dropped,renamed,last", "out"));
    auto held = HoldGate();
    auto program = StartRun({"session=" + dir_ + "changed.ula", "manifest=" + dir_ + "run.json"});
    ASSERT_TRUE(WaitForValue(*held, "select count(*) " + WaitingIn("slow\""), "1"))
        << "the view never waited at the gate";
    held->ExecSQL("drop table " + s + "dropped");
    held->ExecSQL("alter table " + s + "renamed rename column old to new");
    held->ExecSQL("select pg_advisory_unlock(" + std::to_string(GateLock()) + ")");
    auto run = TestSupport::WaitProgram(program);
    std::string log = ReadFile(dir_ + "run.log");
    EXPECT_EQ(run.exitCode, 5) << run.err << log;
    EXPECT_NE(log.find("relation \"" + s + "dropped\" does not exist"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed (partly) 1 tables"), std::string::npos) << log;
    EXPECT_EQ(TestSupport::RunPython(kCsvRecords, {dir_ + "out/renamed.csv"}), "new|kept\n1|2\n");
    EXPECT_EQ(TestSupport::RunPython(kCsvRecords, {dir_ + "out/last.csv"}), "g\n3\n");
    EXPECT_EQ(TestSupport::RunPython(kCsvRecords, {dir_ + "out/slow.csv"}), "g|gate\n1|0\n2|\n");
    EXPECT_FALSE(fs::exists(dir_ + "out/dropped.csv"));
    std::string items = TestSupport::RunPython(kManifestItems, {dir_ + "run.json"});
    EXPECT_NE(items.find("\ndropped - 0 None None Failed\nrenamed renamed.csv 1 "),
              std::string::npos)
        << items;
}

// A server with fewer free connections than the jobs asked for gets as many workers as it
// takes: no connection is refused, every item is exported.
TEST_F(SessionJobsPg, JobsBeyondTheServersFreeConnectionsAreNotAskedFor) {
    const std::string role = "jobs_" + std::to_string(getpid());
    const std::string password = "Jobs-" + std::to_string(getpid());
    std::string setup = "DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role +
                        " LOGIN CONNECTION LIMIT 3 PASSWORD '" + password +
                        "'; GRANT USAGE ON SCHEMA " + schema_ + " TO " + role + ";";
    for (const char* name : {"a", "b", "c", "d"})
        setup += "CREATE TABLE " + schema_ + "." + name + " AS SELECT g FROM generate_series(1, " +
                 "20) g; GRANT SELECT ON " + schema_ + "." + name + " TO " + role + ";";
    Psql(setup);
    WriteSession(dir_ + "four.ula", TablesSession("a,b,c,d", "four"));
    auto result = TestSupport::RunVellmar(
        {"server=" + Env("PGHOST"), "port=" + Env("PGPORT"), "database=" + database_,
         "username=" + role, "password=" + password, "session=" + dir_ + "four.ula", "jobs=4",
         "logfile=" + dir_ + "run.log"},
        {"VELLMAR_HOME=" + home_});
    std::string log = ReadFile(dir_ + "run.log");
    Psql("DROP OWNED BY " + role + "; DROP ROLE " + role + ";");
    EXPECT_EQ(result.exitCode, 0) << result.err << log;
    EXPECT_NE(log.find("Jobs: the server takes 2 more connections; 2 of 4 workers."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("too many connections"), std::string::npos) << log;
    std::string rows = "g\n";
    for (int g = 1; g <= 20; ++g) rows += std::to_string(g) + "\n";
    for (const char* name : {"a", "b", "c", "d"})
        EXPECT_EQ(TestSupport::RunPython(kCsvRecords, {dir_ + "four/" + name + ".csv"}), rows)
            << name;
}
