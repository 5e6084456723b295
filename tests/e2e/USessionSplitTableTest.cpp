// One large table read in ranges of its blocks over several connections (jobs=N with
// split_table_size): the output, the bad-record file and the counts are those of one reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>

#include "e2e/USessionExportFixture.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

using TestSupport::ReadFile;
namespace fs = std::filesystem;

namespace {
// The line that tells a table was split.
constexpr const char* kSplitLine = "ranges of its";
}  // namespace

class SessionSplitTablePg : public SessionExportPg {
protected:
    // About 40 blocks of rows with quotes, line breaks, NULLs and non-ASCII text; with
    // `lacking`, every 97th row holds a character ANSI lacks.
    void MakeTable(const std::string& name, bool lacking = false) {
        Psql("create table " + schema_ + "." + name +
             " as select g, case when g % 13 = 0 and g % 97 <> 0 then null else 'row \"' || g || "
             "'\", ' || "
             "repeat('x', g % 40) || case when g % 7 = 0 then E'\\nbreak' else '' end || "
             "case when g % 5 = 0 then ' Zürich' else '' end" +
             std::string(lacking ? " || case when g % 97 = 0 then ' Ω' else '' end" : "") +
             " end as t, g * 1.5 as n from generate_series(1, 4000) g");
    }
    std::vector<std::string> TableSession(const std::string& table, const std::string& file,
                                          const std::vector<std::string>& keys) {
        std::vector<std::string> all = {"ConvertType=TableToSelectFile", "SourceType=Table",
                                        "SourceSchema=" + schema_, "SourceTable=" + table,
                                        "DataFile=" + dir_ + file};
        all.insert(all.end(), keys.begin(), keys.end());
        return all;
    }
    // Runs the session once on one connection and once split; both outputs and logs.
    struct TPair {
        TestSupport::TRunResult serial, split;
        std::string serialLog, splitLog;
    };
    TPair RunBoth(const std::string& session, const std::vector<std::string>& splitArgs) {
        TPair pair;
        fs::remove(dir_ + "run.log");
        pair.serial = Run({"session=" + session});
        pair.serialLog = ReadFile(dir_ + "run.log");
        fs::remove(dir_ + "run.log");
        std::vector<std::string> args = {"session=" + session};
        args.insert(args.end(), splitArgs.begin(), splitArgs.end());
        pair.split = Run(args);
        pair.splitLog = ReadFile(dir_ + "run.log");
        return pair;
    }
    std::string BadFile(const std::string& table) const {
        return home_ + "Documents/Vellmar/" + table + "_bad.csv";
    }
};

TEST_F(SessionSplitTablePg, EveryFormatJoinsItsRangesIntoTheBytesOfOneReader) {
    MakeTable("big");
    struct TCase {
        std::string file;
        std::vector<std::string> keys;
        std::string check;  // a reader that is not ours, which must take the split file
    };
    const std::string xmllint = "import subprocess, sys\n"
                                "subprocess.run(['xmllint', '--noout', sys.argv[1]], check=True)\n";
    const std::vector<TCase> cases = {
        {"big.csv", {"DestType=Csv", "Encoding=UTF-8", "DestDelimiter=,", "DestHeader=-1"},
         kCsvRecords},
        {"big.csv.gz", {"DestType=Csv", "Encoding=UTF-8", "DestHeader=-1"},
         "import gzip, sys\nprint(len(gzip.open(sys.argv[1]).read().splitlines()))"},
        {"big.txt", {"DestType=Txt", "Encoding=Unicode", "DestDelimiter=TAB", "DestHeader=-1"},
         "import sys\nprint(len(open(sys.argv[1], encoding='utf-16').read().splitlines()))"},
        {"array.json", {"DestType=Json"},
         "import json, sys\nprint(len(json.load(open(sys.argv[1]))['big']))"},
        {"bare.json", {"DestType=Json", "JsonFormat=Array Without Name"},
         "import json, sys\nprint(len(json.load(open(sys.argv[1]))))"},
        {"lines.json", {"DestType=Json", "JsonFormat=JSON Lines"}, kJsonLines},
        {"big.xml", {"DestType=Xml"}, xmllint},
        {"big.html", {"DestType=Html", "Encoding=UTF-8"},
         "import sys\nfrom html.parser import HTMLParser\n"
         "class P(HTMLParser):\n"
         "    rows = 0\n"
         "    def handle_starttag(self, tag, attrs):\n"
         "        P.rows += tag == 'tr'\n"
         "P().feed(open(sys.argv[1], encoding='utf-8').read())\nprint(P.rows)"},
        {"big.sql",
         {"DestType=Sql", "Encoding=UTF-8", "DestDBType=PostgreSQL", "DestTable=t",
          "DestMode=Replace"},
         "import sys\nprint(open(sys.argv[1]).read().count('INSERT INTO'))"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        WriteSession(dir_ + "big.uld", TableSession("big", c.file, c.keys));
        TPair pair = RunBoth(dir_ + "big.uld", {"jobs=4", "split_table_size=16k"});
        ASSERT_EQ(pair.serial.exitCode, 0) << pair.serialLog;
        std::string serial = ReadFile(dir_ + c.file);
        std::string expected = TestSupport::RunPython(c.check, {dir_ + c.file});
        ASSERT_EQ(pair.split.exitCode, 0) << pair.splitLog;
        EXPECT_NE(pair.splitLog.find(std::string("big is read in 4 ") + kSplitLine),
                  std::string::npos)
            << pair.splitLog;
        EXPECT_EQ(pair.serialLog.find(kSplitLine), std::string::npos);
        EXPECT_TRUE(ReadFile(dir_ + c.file) == serial) << "the split output differs";
        EXPECT_EQ(TestSupport::RunPython(c.check, {dir_ + c.file}), expected);
    }
    // A table below the threshold, a row range and a query are read as one.
    WriteSession(dir_ + "part.uld",
                 TableSession("big", "part.csv",
                              {"DestType=Csv", "LoadRowsType=Part", "LoadRows=100", "SkipRows=5"}));
    WriteSession(dir_ + "query.uld",
                 {"ConvertType=QueryToSelectFile", "SourceType=Query", "DestType=Csv",
                  "Sql=select * from " + schema_ + ".big", "DataFile=" + dir_ + "query.csv"});
    const std::vector<std::pair<std::string, std::string>> whole = {
        {"big.uld", "split_table_size=64M"},
        {"part.uld", "split_table_size=16k"},
        {"query.uld", "split_table_size=16k"},
    };
    for (const auto& [session, size] : whole) {
        SCOPED_TRACE(session);
        fs::remove(dir_ + "run.log");
        auto result = Run({"session=" + dir_ + session, "jobs=4", size});
        std::string log = ReadFile(dir_ + "run.log");
        EXPECT_EQ(result.exitCode, 0) << log;
        EXPECT_EQ(log.find(kSplitLine), std::string::npos) << log;
    }
}

// Rows the output refuses count over the joined rows: the bad-record file holds them in the
// order of one reader, and a limit of failed rows ends the output where one reader stops.
TEST_F(SessionSplitTablePg, RowErrorsAndTheirLimitCountOverTheJoinedRows) {
    MakeTable("lacks", true);
    // 41 rows lack characters, spread over the ranges; 30 allowed stop in the third range.
    for (const char* limit : {"0", "30"}) {
        SCOPED_TRACE(limit);
        WriteSession(dir_ + "lacks.uld",
                     TableSession("lacks", "lacks.csv",
                                  {"DestType=Csv", "Encoding=ANSI", "DestHeader=-1",
                                   std::string("ErrorsToAllow=") + limit}));
        fs::remove(BadFile("lacks"));
        fs::remove(dir_ + "run.log");
        auto serial = Run({"session=" + dir_ + "lacks.uld"});
        std::string serialLog = ReadFile(dir_ + "run.log");
        ASSERT_EQ(serial.exitCode, 5) << serialLog;
        std::string serialFile = ReadFile(dir_ + "lacks.csv");
        std::string serialBad = ReadFile(BadFile("lacks"));
        ASSERT_FALSE(serialBad.empty());
        fs::remove(BadFile("lacks"));
        fs::remove(dir_ + "run.log");
        auto split = Run({"session=" + dir_ + "lacks.uld", "jobs=4", "split_table_size=16k"});
        std::string splitLog = ReadFile(dir_ + "run.log");
        EXPECT_EQ(split.exitCode, 5) << splitLog;
        EXPECT_NE(splitLog.find(kSplitLine), std::string::npos) << splitLog;
        EXPECT_TRUE(ReadFile(dir_ + "lacks.csv") == serialFile) << "the split output differs";
        EXPECT_EQ(ReadFile(BadFile("lacks")), serialBad);
        // The counts and the refused values' summary are those of the whole item.
        for (const std::string said :
             {std::string(limit) == "0" ? "41 rows can not convert" : "31 rows can not convert",
              std::string(limit) == "0" ? "lacks characters of 41 values of column \"t\""
                                        : "lacks characters of 31 values of column \"t\""}) {
            EXPECT_NE(serialLog.find(said), std::string::npos) << said << serialLog;
            EXPECT_NE(splitLog.find(said), std::string::npos) << said << splitLog;
        }
        EXPECT_EQ(splitLog.find("values of column \"t\"", splitLog.find(kSplitLine)),
                  splitLog.rfind("values of column \"t\""))
            << "one summary line for the item" << splitLog;
    }
}

// A worker whose connection is lost in the middle of its range: the run's own connection
// reads that range again in the same snapshot, so the output is still the one of one reader.
TEST_F(SessionSplitTablePg, ARangeWhoseConnectionIsLostIsReadAgainOnTheRunsOwn) {
    MakeTable("lost");
    // The run logs on as a role the table's row security applies to (a superuser passes it
    // by): the policy waits at the test's gate on row 3000, in the second of two ranges, so
    // the backend of the worker reading that range can be ended while it reads.
    const std::string role = "split_" + std::to_string(getpid());
    const std::string password = "Split-" + std::to_string(getpid());
    const std::string s = schema_ + ".";
    Psql("DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role + " LOGIN PASSWORD '" + password +
         "'; GRANT USAGE ON SCHEMA " + schema_ + " TO " + role + "; GRANT SELECT ON " + s +
         "lost TO " + role + "; CREATE FUNCTION " + s +
         "gate() RETURNS boolean LANGUAGE sql AS 'select pg_advisory_lock_shared(" +
         std::to_string(GateLock()) + ") is not null'; ALTER TABLE " + s +
         "lost ENABLE ROW LEVEL SECURITY; CREATE POLICY gate ON " + s +
         "lost FOR SELECT USING (g <> 3000 OR " + s + "gate())");
    std::shared_ptr<void> drop(
        nullptr, [&](void*) { Psql("DROP OWNED BY " + role + "; DROP ROLE " + role + ";"); });
    WriteSession(
        dir_ + "lost.uld",
        TableSession("lost", "lost.csv", {"DestType=Csv", "Encoding=UTF-8", "DestHeader=-1"}));
    auto start = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args = {
            "server=" + Env("PGHOST"),    "port=" + Env("PGPORT"), "database=" + database_,
            "username=" + role,           "password=" + password,  "session=" + dir_ + "lost.uld",
            "logfile=" + dir_ + "run.log"};
        args.insert(args.end(), extra.begin(), extra.end());
        fs::remove(dir_ + "run.log");
        return TestSupport::StartVellmar(args, {{"VELLMAR_HOME=" + home_}});
    };
    auto serial = TestSupport::WaitProgram(start({}));
    ASSERT_EQ(serial.exitCode, 0) << serial.err << ReadFile(dir_ + "run.log");
    const std::string serialFile = ReadFile(dir_ + "lost.csv");
    // Every row passes the policy.
    ASSERT_EQ(
        TestSupport::RunPython("import csv, sys\n"
                               "print(sum(1 for r in csv.reader(open(sys.argv[1], newline=''))))",
                               {dir_ + "lost.csv"}),
        "4001\n");

    auto held = HoldGate();
    auto program = start({"jobs=2", "split_table_size=16k"});
    // Only the second range starts at a block past the first.
    TUniQuery ended(*held);
    ended.SQL = "select count(pg_terminate_backend(pid)) from pg_stat_activity where usename = '" +
                role + "' and wait_event_type = 'Lock' and query like '%ctid >= %'";
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] {
            ended.Open();
            bool done = ended.Fields(0).AsString() == "1";
            ended.Close();
            return done;
        },
        60))
        << "the second range's worker never waited at the gate";
    held->ExecSQL("select pg_advisory_unlock(" + std::to_string(GateLock()) + ")");
    auto split = TestSupport::WaitProgram(program);
    const std::string log = ReadFile(dir_ + "run.log");
    EXPECT_EQ(split.exitCode, 0) << split.err << log;
    EXPECT_NE(log.find("lost is read in 2 ranges of its"), std::string::npos) << log;
    const std::regex again(
        "Jobs: blocks \\d+ to the end of lost could not be read beside the "
        "others \\([^\\n]*terminating connection due to administrator command"
        "[^\\n]*\\); the run's own connection reads them\\.");
    EXPECT_TRUE(std::regex_search(log, again)) << log;
    EXPECT_TRUE(ReadFile(dir_ + "lost.csv") == serialFile)
        << "the output differs from one reader's";
}

TEST_F(SessionSplitTablePg, ASizeThatIsNoSizeIsRefused) {
    WriteSession(dir_ + "items.uld",
                 {"ConvertType=TableToSelectFile", "SourceType=Table", "DestType=Csv",
                  "SourceSchema=" + schema_, "SourceTable=items", "DataFile=" + dir_ + "i.csv",
                  "SplitTableSize=big"});
    auto key = Run({"session=" + dir_ + "items.uld"});
    EXPECT_NE(key.exitCode, 0);
    EXPECT_NE(key.err.find("the key SplitTableSize is \"big\""), std::string::npos) << key.err;
    auto param = Run({"session=" + dir_ + "items.uld", "split_table_size=12X"});
    EXPECT_NE(param.exitCode, 0);
    EXPECT_NE(param.err.find("Parameter \"split_table_size\" is \"12X\""), std::string::npos)
        << param.err;
    EXPECT_FALSE(fs::exists(dir_ + "i.csv"));
}
