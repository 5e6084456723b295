// Faults during exports by the real program: the server connection or the SSH tunnel lost in
// the middle of an export, an output that cannot be written, a full disk, broken session
// files. None may end in a crash, a hang, a lost previous file or an unfinished file that
// passes for a complete one.
// Also what another local user can do to a run through the tunnel: nothing.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "app/UVellmar.h"
#include "db/UDBLogon.h"
#include "db/UPostgresDBLogonOption.h"
#include "db/USSHConnection.h"
#include "db/UUniConnection.h"
#include "e2e/USessionExportFixture.h"
#include "platform/UIniFile.h"
#include "platform/UStrUtil.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

constexpr int kNobody = 65534;
// A query whose sample and columns read well and whose export run fails (the server
// reports the error before the first row of the full result).
constexpr const char* kFailsLate =
    "select case when g = 3000 then 1 / 0 else g end as g from generate_series(1, 5000) g";

class ExportFaultPg : public SessionExportPg {
protected:
    void SetUp() override {
        SessionExportPg::SetUp();
        if (IsSkipped()) return;
        out_ = dir_ + "out.csv";
    }

    // A query whose rows come slowly enough to be caught: row `gateRow` waits for the
    // advisory lock the test holds. The count the reader takes first and the 10-row sample
    // never reach the gate; the comment marks the statement in pg_stat_activity.
    std::string GatedQuery(int rows, int gateRow) const {
        return "select g, repeat('x', 100) as pad, case when g = " + std::to_string(gateRow) +
               " and current_query() not like 'select count(1)%' then "
               "length(pg_advisory_lock_shared(" +
               std::to_string(GateLock()) + ")::text) end as gate from generate_series(1, " +
               std::to_string(rows) + ") g /* " + schema_ + " */";
    }
    // A query session into out_ (CSV, or a workbook when it ends in .xlsx), plus the logon
    // section for a tunnel when given.
    std::string QuerySession(const std::string& sql) {
        bool workbook = out_.ends_with(".xlsx");
        std::vector<std::string> keys = {"ConvertType=QueryToSelectFile", "SourceType=Query",
                                         workbook ? "DestType=Excel" : "DestType=Csv", "Sql=" + sql,
                                         "DataFile=" + out_};
        std::vector<std::string> format =
            workbook ? std::vector<std::string>{"SheetName=Data", "SaveType=Replace",
                                                "ReplaceExistFile=-1"}
                     : CsvKeys();
        keys.insert(keys.end(), format.begin(), format.end());
        std::string session = dir_ + "q.ulq";
        WriteSession(session, keys);
        return session;
    }
    void WritePreviousOutput() {
        WriteFile(out_, "previous\r\n");
        WriteFile(out_ + ".bak", "older\r\n");
    }
    // The outcome every failed export must have: the output and its backup are as they were
    // and nothing of the run is left beside them.
    void ExpectOutputAndBackupAsTheyWere() {
        EXPECT_EQ(ReadFile(out_), "previous\r\n");
        EXPECT_EQ(ReadFile(out_ + ".bak"), "older\r\n");
        std::string name = fs::path(out_).filename().string();
        EXPECT_EQ(FilesBesideOutput(), (std::set<std::string>{name, name + ".bak"}));
    }
    // The names in the output's folder that start with its name (hidden ones included).
    std::set<std::string> FilesBesideOutput() const {
        std::set<std::string> names;
        std::string name = fs::path(out_).filename().string();
        for (const auto& entry : fs::directory_iterator(fs::path(out_).parent_path())) {
            std::string found = entry.path().filename().string();
            if (found.rfind(name, 0) == 0 || found.rfind("." + name, 0) == 0) names.insert(found);
        }
        return names;
    }
    // The writer has begun the new output: its temporary file is there.
    bool OutputBegun() const {
        for (const std::string& name : FilesBesideOutput())
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) return true;
        return false;
    }
    std::string Log() const { return ReadFile(dir_ + "run.log"); }

    // The backend that runs the export and waits at the gate once the writer has begun the
    // new file (its temporary file exists by then; a workbook: at once); 0 when the program
    // ended before.
    // Earlier the same statement may wait there while the source learns its columns.
    int WaitUntilExportAtGate(TUniConnection& connection, int programPid) {
        TUniQuery query(connection);
        query.SQL =
            "select pid from pg_stat_activity where wait_event_type = 'Lock' and query like "
            "'%/* " +
            schema_ + " */%'";
        // A workbook's sheets go to a scratch file elsewhere until it is saved.
        bool workbook = out_.ends_with(".xlsx");
        for (;;) {
            if (workbook || OutputBegun()) {
                query.Open();
                if (!query.Eof()) return std::stoi(query.Fields(0).AsString());
                query.Close();
            }
            siginfo_t info{};
            // Looks without reaping: the caller still waits for the exit code.
            if (waitid(P_PID, static_cast<id_t>(programPid), &info, WEXITED | WNOHANG | WNOWAIT) ==
                    0 &&
                info.si_pid != 0)
                return 0;
            usleep(20 * 1000);
        }
    }

    // Starts the export of the session and waits until it has begun its output and waits at
    // the gate; false (the program reaped, the failure recorded) when it ended before.
    bool StartAtGate(const std::string& session, TUniConnection& gate,
                     TestSupport::TStartedProgram& program) {
        program = StartRun({"session=" + session});
        if (WaitUntilExportAtGate(gate, program.pid) != 0) return true;
        ADD_FAILURE() << TestSupport::WaitProgram(program).err << Log();
        return false;
    }

    std::string out_;
};

// The rows the export got before the server ended its connection are in no file: the
// unfinished file is removed, the output and its ".bak" stay as they were, and the run says
// why.
TEST_F(ExportFaultPg, ServerConnectionEndedMidExport) {
    WritePreviousOutput();
    std::string session = QuerySession(GatedQuery(5000, 3000));
    auto gate = HoldGate();
    auto program = StartRun({"session=" + session});
    int backend = WaitUntilExportAtGate(*gate, program.pid);
    ASSERT_NE(backend, 0) << TestSupport::WaitProgram(program).err << Log();
    gate->ExecSQL("select pg_terminate_backend(" + std::to_string(backend) + ")");
    auto result = TestSupport::WaitProgram(program);

    EXPECT_EQ(result.exitCode, 5) << result.err;
    std::string log = Log();
    EXPECT_NE(log.find("Convert Failed"), std::string::npos) << log;
    EXPECT_NE(log.find("terminating connection due to administrator command"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Removed the unfinished output. To File: " + out_), std::string::npos)
        << log;
    ExpectOutputAndBackupAsTheyWere();
}

// A workbook reads its rows ahead on a second thread while it writes the ones before: the
// connection ended, a termination signal and a statement failing after thousands of rows end
// the run as they do for text, the previous workbook kept and nothing left beside it.
TEST_F(ExportFaultPg, AWorkbookReadingAheadEndsAsTextDoes) {
    out_ = dir_ + "out.xlsx";
    {
        SCOPED_TRACE("connection ended");
        WritePreviousOutput();
        auto gate = HoldGate();
        TestSupport::TStartedProgram program;
        ASSERT_TRUE(StartAtGate(QuerySession(GatedQuery(5000, 3000)), *gate, program));
        gate->ExecSQL("select pg_terminate_backend(" +
                      std::to_string(WaitUntilExportAtGate(*gate, program.pid)) + ")");
        auto result = TestSupport::WaitProgram(program);
        EXPECT_EQ(result.exitCode, 5) << result.err;
        EXPECT_NE(Log().find("terminating connection due to administrator command"),
                  std::string::npos)
            << Log();
        ExpectOutputAndBackupAsTheyWere();
    }
    {
        SCOPED_TRACE("SIGTERM");
        fs::remove(dir_ + "run.log");
        WritePreviousOutput();
        auto gate = HoldGate();
        TestSupport::TStartedProgram program;
        ASSERT_TRUE(StartAtGate(QuerySession(GatedQuery(5000, 3000)), *gate, program));
        kill(program.pid, SIGTERM);
        gate.reset();
        auto result = TestSupport::WaitProgram(program);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(Log().find("The run was interrupted by SIGTERM."), std::string::npos) << Log();
        ExpectOutputAndBackupAsTheyWere();
    }
    {
        SCOPED_TRACE("failing late");
        fs::remove(dir_ + "run.log");
        WritePreviousOutput();
        auto result = Run({"session=" + QuerySession(kFailsLate)});
        EXPECT_EQ(result.exitCode, 5) << result.err;
        EXPECT_NE(Log().find("division by zero"), std::string::npos) << Log();
        ExpectOutputAndBackupAsTheyWere();
    }
    // And a whole one: every row in order.
    auto complete = Run({"session=" + QuerySession("select g from generate_series(1, 20000) g")});
    ASSERT_EQ(complete.exitCode, 0) << complete.err << Log();
    EXPECT_EQ(TestSupport::RunPython(
                  "import sys, openpyxl\n"
                  "rows = [r[0] for r in openpyxl.load_workbook(sys.argv[1]).active.values]\n"
                  "print(rows[0], rows[1:] == list(range(1, 20001)))",
                  {out_}),
              "g True\n");
}

// Writes beyond a size limit fail as on a full disk, both while rows stream and when the
// last block is written at the end, and when a record too long to be gathered with others
// is refused part-way; either way the item fails and leaves no partial file.
TEST_F(ExportFaultPg, DiskFullWhileWritingOrClosing) {
    for (auto [rows, width] : {std::pair{1000, 60}, {20000, 60}, {3, 400000}}) {
        SCOPED_TRACE(std::to_string(rows) + " rows of " + std::to_string(width));
        WritePreviousOutput();
        std::string session =
            QuerySession("select g, repeat('x', " + std::to_string(width) +
                         ") from generate_series(1, " + std::to_string(rows) + ") g");
        TestSupport::TRunOptions options;
        options.maxFileBytes = 32 * 1024;
        auto result = TestSupport::WaitProgram(StartRun({"session=" + session}, options));
        EXPECT_EQ(result.exitCode, 5) << result.err.substr(0, 2000);
        // The log file is held to the same limit, and a refused record is logged with its
        // values: the reason of a long one is on standard error only.
        EXPECT_NE((Log() + result.err).find("File too large"), std::string::npos)
            << Log().substr(0, 2000);
        ExpectOutputAndBackupAsTheyWere();
        fs::remove(dir_ + "run.log");
    }
}

// A workbook's sheet is compressed on another thread while its rows go on: a disk that fills
// up there fails the run as well, and the previous workbook stays.
TEST_F(ExportFaultPg, DiskFullWhileASheetIsCompressed) {
    std::string book = dir_ + "out.xlsx";
    WriteFile(book, "previous");
    WriteSession(dir_ + "book.ulq",
                 {"ConvertType=QueryToSelectFile", "SourceType=Query", "DestType=Excel",
                  "Sql=select g, md5(g::text) from generate_series(1, 200000) g",
                  "DataFile=" + book, "SheetName=rows", "SaveType=Replace", "ReplaceExistFile=-1"});
    TestSupport::TRunOptions options;
    options.maxFileBytes = 256 * 1024;
    auto result = TestSupport::WaitProgram(StartRun({"session=" + dir_ + "book.ulq"}, options));
    EXPECT_EQ(result.exitCode, 5) << result.err << Log();
    EXPECT_NE(Log().find("File too large: \"" + book + "\" (a temporary part of a sheet)"),
              std::string::npos)
        << result.err << Log();
    EXPECT_EQ(ReadFile(book), "previous");
}

// Parquet row groups are written by the writer's worker thread while the next rows fill: a
// disk that fills up there ends the run at the next row, never as a row's error, and the
// previous file with its backup stays.
TEST_F(ExportFaultPg, DiskFullWhileParquetRowGroupsAreWritten) {
    out_ = dir_ + "out.parquet";
    WritePreviousOutput();
    WriteSession(dir_ + "p.ulq", {"ConvertType=QueryToSelectFile", "SourceType=Query",
                                  "DestType=Parquet", "RowGroupRows=10000",
                                  "Sql=select g, md5(g::text) from generate_series(1, 2000000) g",
                                  "DataFile=" + out_});
    TestSupport::TRunOptions options;
    options.maxFileBytes = 256 * 1024;
    auto result = TestSupport::WaitProgram(StartRun({"session=" + dir_ + "p.ulq"}, options));
    EXPECT_EQ(result.exitCode, 5) << result.err << Log();
    EXPECT_NE(Log().find("File too large: \"" + out_ + "\""), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Write Data Error"), std::string::npos) << Log();
    ExpectOutputAndBackupAsTheyWere();
}

// An output that cannot be created fails the item with the path in the error; the previous
// file and its backup are not touched.
TEST_F(ExportFaultPg, OutputThatCannotBeCreated) {
    WriteFile(dir_ + "blocker", "a file where a folder is needed");
    fs::create_directories(dir_ + "dir.csv");
    struct TCase {
        std::string name, dataFile, error;
    } cases[] = {
        {"folder under a regular file", dir_ + "blocker/out.csv", "blocker/out.csv"},
        {"a folder in place of the file", dir_ + "dir.csv", "dir.csv"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        out_ = c.dataFile;
        std::string session = QuerySession("select 1 as one");
        auto result = Run({"session=" + session});
        EXPECT_EQ(result.exitCode, 5) << result.err;
        std::string log = Log();
        EXPECT_NE(log.find("Convert Failed"), std::string::npos) << log;
        EXPECT_NE(log.find(c.error), std::string::npos) << log;
        fs::remove(dir_ + "run.log");
    }
    EXPECT_EQ(ReadFile(dir_ + "blocker"), "a file where a folder is needed");
    EXPECT_TRUE(fs::is_directory(dir_ + "dir.csv"));
    EXPECT_TRUE(fs::is_empty(dir_ + "dir.csv"));
}

// Outputs the user may not replace (root ignores permission bits, so the program runs as
// nobody): a read-only folder, and another user's file in a sticky folder, the nearest to a
// locked file here. The output cannot be begun, or its previous file cannot become the
// backup: either way the output and its backup stay as they were.
TEST_F(ExportFaultPg, OutputTheUserMayNotReplace) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to run the program as nobody";
    TestSupport::TRunOptions asNobody;
    asNobody.asNobody = true;
    if (TestSupport::WaitProgram(TestSupport::StartVellmar({"--version"}, asNobody)).exitCode != 0)
        GTEST_SKIP() << "the program cannot be run as nobody here";
    // The program's own files stay writable for it.
    WriteFile(dir_ + "run.log", "");
    for (const auto& entry : fs::recursive_directory_iterator(home_))
        ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(home_.c_str(), kNobody, kNobody), 0);
    struct TCase {
        const char* folder;
        fs::perms mode;
        const char* error;
    } cases[] = {
        {"read-only", fs::perms(0755), "Permission denied"},
        {"sticky", fs::perms(01777), "Operation not permitted"},  // at the backup
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_EQ(chown((dir_ + "run.log").c_str(), kNobody, kNobody), 0);
        std::string folder = dir_ + c.folder + "/";
        fs::create_directories(folder);
        fs::permissions(folder, c.mode);
        out_ = folder + "out.csv";
        WritePreviousOutput();
        std::string session = QuerySession("select 1 as one");

        auto result = TestSupport::WaitProgram(StartRun({"session=" + session}, asNobody));
        EXPECT_EQ(result.exitCode, 5) << result.err;
        std::string log = Log();
        std::string named = c.mode == fs::perms(01777) ? out_ + ".bak" : out_;
        EXPECT_NE(log.find(std::string(c.error) + ": \"" + named + "\""), std::string::npos) << log;
        EXPECT_EQ(ReadFile(out_), "previous\r\n");
        EXPECT_EQ(ReadFile(out_ + ".bak"), "older\r\n");
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"out.csv", "out.csv.bak"}));
        fs::remove(dir_ + "run.log");
        WriteFile(dir_ + "run.log", "");
    }
}

// Termination signals end the run as a failure: the unfinished file is dropped, the output
// and its backup stay as they were, and the log says why.
TEST_F(ExportFaultPg, TerminationSignalsEndTheRunAndKeepTheOutput) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        WritePreviousOutput();
        std::string session = QuerySession(GatedQuery(5000, 3000));
        auto gate = HoldGate();
        TestSupport::TStartedProgram program;
        ASSERT_TRUE(StartAtGate(session, *gate, program));
        kill(program.pid, signal);
        gate.reset();  // the rows come again, and the next one ends the run
        auto result = TestSupport::WaitProgram(program);
        EXPECT_NE(result.exitCode, 0);
        const char* name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
        EXPECT_NE(Log().find(std::string("The run was interrupted by ") + name + "."),
                  std::string::npos)
            << Log();
        ExpectOutputAndBackupAsTheyWere();
        fs::remove(dir_ + "run.log");
    }
}

// A complete run, a killed one, then a failing one: the last complete export is the output
// and the one before it the backup.
TEST_F(ExportFaultPg, KilledAndFailingRunsLeaveTheLastCompleteExport) {
    WritePreviousOutput();
    auto complete = Run({"session=" + QuerySession("select g from generate_series(1, 3) g")});
    ASSERT_EQ(complete.exitCode, 0) << complete.err << Log();
    const std::string exported = "\"g\"\r\n\"1\"\r\n\"2\"\r\n\"3\"\r\n";
    ASSERT_EQ(ReadFile(out_), exported);
    ASSERT_EQ(ReadFile(out_ + ".bak"), "previous\r\n");

    std::string gated = QuerySession(GatedQuery(5000, 3000));
    auto gate = HoldGate();
    TestSupport::TStartedProgram program;
    ASSERT_TRUE(StartAtGate(gated, *gate, program));
    kill(program.pid, SIGKILL);
    TestSupport::WaitProgram(program);
    gate.reset();
    EXPECT_EQ(ReadFile(out_), exported);
    EXPECT_EQ(ReadFile(out_ + ".bak"), "previous\r\n");

    auto failing = Run({"session=" + QuerySession(kFailsLate)});
    EXPECT_EQ(failing.exitCode, 5) << failing.err;
    EXPECT_EQ(ReadFile(out_), exported);
    EXPECT_EQ(ReadFile(out_ + ".bak"), "previous\r\n");
}

// Outputs that are no regular files are written straight through and never removed, even by
// a run that fails.
TEST_F(ExportFaultPg, OutputsThatAreNoRegularFilesAreWrittenThroughAndNeverRemoved) {
    std::string fifo = dir_ + "pipe.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& output : {fifo, std::string("/dev/null")}) {
        for (const char* sql : {"select g from generate_series(1, 3) g", kFailsLate}) {
            SCOPED_TRACE(output + ": " + sql);
            out_ = output;
            std::string received;
            std::thread reader;
            if (output == fifo) reader = std::thread([&] { received = ReadFile(fifo); });
            auto result = Run({"session=" + QuerySession(sql)});
            if (reader.joinable()) {
                // A run that failed before opening the pipe leaves the reader waiting for a
                // writer: one that opens and closes it lets the reader go.
                int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) close(writer);
                reader.join();
            }
            bool fails = sql == kFailsLate;
            EXPECT_EQ(result.exitCode, fails ? 5 : 0) << result.err << Log();
            if (output == fifo && !fails) {
                EXPECT_EQ(received, "\"g\"\r\n\"1\"\r\n\"2\"\r\n\"3\"\r\n");
            }
            struct stat info {};
            ASSERT_EQ(stat(output.c_str(), &info), 0);
            EXPECT_EQ(output == fifo ? S_ISFIFO(info.st_mode) : S_ISCHR(info.st_mode), true);
            EXPECT_FALSE(fs::exists(output + ".bak"));
        }
    }
}

// A second run on an output another run is writing fails and touches nothing; the first
// one finishes its output.
TEST_F(ExportFaultPg, ASecondRunOnTheSameOutputFailsWithoutTouchingIt) {
    WritePreviousOutput();
    std::string first = QuerySession(GatedQuery(5000, 3000));
    auto gate = HoldGate();
    TestSupport::TStartedProgram program;
    ASSERT_TRUE(StartAtGate(first, *gate, program));

    std::vector<std::string> keys = {"ConvertType=QueryToSelectFile", "SourceType=Query",
                                     "DestType=Csv", "Sql=select 2 as two", "DataFile=" + out_};
    WriteSession(dir_ + "second.ulq", keys);
    auto second = TestSupport::RunVellmar(
        {"server=" + Env("PGHOST"), "port=" + Env("PGPORT"),
         "database=" + Env("PGDATABASE", "postgres"), "username=" + Env("PGUSER", "postgres"),
         "password=" + Env("PGPASSWORD"), "session=" + dir_ + "second.ulq",
         "logfile=" + dir_ + "second.log"},
        {"VELLMAR_HOME=" + home_});
    EXPECT_EQ(second.exitCode, 5) << second.err;
    EXPECT_NE(second.err.find("The output \"" + out_ + "\" is being written by another run."),
              std::string::npos)
        << second.err;
    EXPECT_EQ(ReadFile(out_), "previous\r\n");

    gate.reset();
    auto result = TestSupport::WaitProgram(program);
    EXPECT_EQ(result.exitCode, 0) << result.err << Log();
    EXPECT_EQ(ReadFile(out_ + ".bak"), "previous\r\n");
    EXPECT_EQ(StrUtil::SplitLines(ReadFile(out_)).size(), 5001u);  // the header and the rows
    EXPECT_EQ(FilesBesideOutput(), (std::set<std::string>{"out.csv", "out.csv.bak"}));
}

// Two tables whose names make one file name: the second is refused instead of replacing the
// first one's file.
TEST_F(ExportFaultPg, TwoItemsNeverWriteTheSameFile) {
    Psql("CREATE TABLE " + schema_ + ".\"a/b\" (v text); INSERT INTO " + schema_ +
         ".\"a/b\" VALUES ('slash'); CREATE TABLE " + schema_ + ".a_b (v text); INSERT INTO " +
         schema_ + ".a_b VALUES ('underscore')");
    std::vector<std::string> keys = {"ConvertType=TableSetToSelectFileSet",
                                     "SourceType=TableSet",
                                     "DestType=CsvSet",
                                     "SourceSchema=" + schema_,
                                     "SelectedItems=\"a/b\",a_b",
                                     "DataFolder=" + dir_ + "out",
                                     "FileExt=csv"};
    std::vector<std::string> csv = CsvKeys();
    keys.insert(keys.end(), csv.begin(), csv.end());
    WriteSession(dir_ + "two.ula", keys);
    auto result = Run({"session=" + dir_ + "two.ula"});
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_NE(Log().find("The output \"a_b.csv\" was already written by an earlier item of this "
                         "session."),
              std::string::npos)
        << Log();
    EXPECT_EQ(ReadFile(dir_ + "out/a_b.csv"), "\"v\"\r\n\"slash\"\r\n");
    EXPECT_FALSE(fs::exists(dir_ + "out/a_b.csv.bak"));
}

// Broken session files end in a clear error naming the file (exit code 4), or load what they
// hold: a file cut short runs without the keys it lost, and long values are read whole.
TEST_F(ExportFaultPg, BrokenSessionFiles) {
    std::string session =
        "[Unload]\r\nConvertType=QueryToSelectFile\r\nSourceType=Query\r\n"
        "DestType=Csv\r\nSql=select 1 as one\r\nDataFile=" +
        out_ + "\r\nEncoding=UTF-8\r\nDestDelimiter=,\r\n";
    std::string garbage;
    std::mt19937 random(14);
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>(random() & 0xFF);
    std::string longSql = session;
    longSql.replace(longSql.find("as one"), 6, "as one /* " + std::string(1 << 20, 'x') + " */");
    struct TCase {
        const char* name;
        std::string text;
        int exitCode;
        std::string inLog;  // also on standard error when the run fails
    } cases[] = {
        {"cut in the section name", "[Unl", 4, "Session file \"" + dir_ + "s.ulq\": "},
        {"random bytes", garbage, 4, "Session file \"" + dir_ + "s.ulq\": "},
        {"cut before the output file", session.substr(0, session.find("DataFile")), 5,
         "No such file or directory: \"\""},
        {"a value of 1 MB", longSql, 0, "1 records"},
        {"a line of 1 MB", session + std::string(1 << 20, 'z') + "\r\n", 0, "1 records"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir_ + "s.ulq", c.text);
        fs::remove(out_);
        auto result = Run({"session=" + dir_ + "s.ulq"});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(Log().find(c.inLog), std::string::npos) << Log();
        if (c.exitCode != 0) {
            EXPECT_NE(result.err.find(c.inLog), std::string::npos) << result.err;
        }
        EXPECT_EQ(ReadFile(out_), c.exitCode == 0 ? "1\r\n" : "");
        fs::remove(dir_ + "run.log");
    }
}

// Names with quotes and semicolons reach the catalogue queries and the select statement as
// quoted names only: the table is exported and no statement is cut short or added.
TEST_F(ExportFaultPg, QuotesAndSemicolonsInNamesStayNames) {
    const std::string table = "x\"; DROP TABLE " + schema_ + ".y; --";
    auto quoted = [](const std::string& name) {
        std::string text = "\"";
        for (char c : name) text += c == '"' ? std::string("\"\"") : std::string(1, c);
        return text + "\"";
    };
    Psql("CREATE TABLE " + schema_ + ".y (v int); CREATE TABLE " + schema_ + "." + quoted(table) +
         " (" + quoted("a'b\"; --") + " text); INSERT INTO " + schema_ + "." + quoted(table) +
         " VALUES ('it''s; \"fine\"')");
    std::vector<std::string> keys = {
        "ConvertType=TableToSelectFile", "SourceType=Table",     "DestType=Csv",
        "SourceSchema=" + schema_,       "SourceTable=" + table, "DataFile=" + out_};
    std::vector<std::string> csv = CsvKeys();
    keys.insert(keys.end(), csv.begin(), csv.end());
    WriteSession(dir_ + "odd.uld", keys);
    auto result = Run({"session=" + dir_ + "odd.uld"});
    EXPECT_EQ(result.exitCode, 0) << result.err << Log();
    // The column's name and its value, each one quoted field.
    EXPECT_EQ(ReadFile(out_), quoted("a'b\"; --") + "\r\n\"it's; \"\"fine\"\"\"\r\n");
    auto tables = TestSupport::RunProgram(
        "/usr/bin/psql", {"-X", "-At", "-c",
                          "select count(*) from pg_tables where schemaname = '" + schema_ +
                              "' and tablename in ('y', '" + table + "')"});
    EXPECT_EQ(tables.out, "2\n") << tables.err;
}

namespace {
// A gated query session that logs on through the test sshd, whose key is trusted once here.
std::string WriteGatedTunnelSession(const std::string& session) {
    TDBLogon logon("Postgres");
    auto& option = dynamic_cast<TPostgresDBLogonOption&>(logon.GetLogonOption());
    SetTunnelLogon(option);
    option.SaveToIni(session, "SourceDB");
    TTrustOnce yes;
    TSSHConnection::SetHostKeyConfirmer(&yes);
    logon.LogonByIni(session, "SourceDB");
    logon.Logoff();
    TSSHConnection::SetHostKeyConfirmer(nullptr);
    return session;
}
}  // namespace

// The SSH server serving the tunnel goes away while rows stream: the export fails with the
// connection's error instead of waiting forever, and the previous file is kept.
TEST_F(ExportFaultPg, SshServerGoneMidExport) {
    if (Env("VELLMAR_TEST_SSH_PORT").empty()) GTEST_SKIP() << "no test sshd";
    if (getuid() != 0) GTEST_SKIP() << "needs root to see the sshd processes";
    InitializeCoreUnits();
    WritePreviousOutput();
    std::string session = WriteGatedTunnelSession(QuerySession(GatedQuery(5000, 3000)));
    auto gate = HoldGate();
    auto program = TestSupport::StartVellmar({"session=" + session, "logfile=" + dir_ + "run.log"},
                                             {{"VELLMAR_HOME=" + home_}});
    ASSERT_NE(WaitUntilExportAtGate(*gate, program.pid), 0)
        << TestSupport::WaitProgram(program).err << Log();
    std::vector<int> servers = TestSupport::SshServersOf(
        program.pid, static_cast<unsigned>(std::stoi(Env("VELLMAR_TEST_SSH_PORT"))));
    ASSERT_FALSE(servers.empty());
    for (int pid : servers) kill(pid, SIGKILL);
    auto result = TestSupport::WaitProgram(program);

    EXPECT_EQ(result.exitCode, 5) << result.err;
    std::string log = Log();
    EXPECT_NE(log.find("Convert Failed"), std::string::npos) << log;
    EXPECT_NE(log.find("Removed the unfinished output. To File: " + out_), std::string::npos)
        << log;
    ExpectOutputAndBackupAsTheyWere();
}

// While a run goes through the tunnel, the program listens on no TCP port; its Unix-domain
// socket is in a folder of mode 0700 owned by the user, another local user cannot connect to
// it, and the folder is gone after the run.
TEST_F(ExportFaultPg, TheTunnelsLocalEndIsTheUsersOwn) {
    if (Env("VELLMAR_TEST_SSH_PORT").empty()) GTEST_SKIP() << "no test sshd";
    InitializeCoreUnits();
    std::string session = WriteGatedTunnelSession(QuerySession(GatedQuery(5000, 3000)));
    // The runtime folder is open to all, so only the tunnel's own folder can keep others out.
    char name[] = "/tmp/vt-xdg-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string runtime = name;
    ::chmod(runtime.c_str(), 0755);
    auto gate = HoldGate();
    auto program =
        TestSupport::StartVellmar({"session=" + session, "logfile=" + dir_ + "run.log"},
                                  {{"VELLMAR_HOME=" + home_, "XDG_RUNTIME_DIR=" + runtime}});
    ASSERT_NE(WaitUntilExportAtGate(*gate, program.pid), 0)
        << TestSupport::WaitProgram(program).err << Log();

    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(runtime))
        folders.push_back(entry.path().string());
    ASSERT_EQ(folders.size(), 1u);
    const std::string folder = folders[0];
    const std::string port = Env("PGPORT");
    const std::string socket = folder + "/.s.PGSQL." + port;
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
    ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));

    // ss names the processes of the listeners it shows (PostgreSQL's among them); none is ours.
    const std::string owner = "pid=" + std::to_string(program.pid) + ",";
    auto tcp = TestSupport::RunProgram("ss", {"-Htlnp"});
    ASSERT_EQ(tcp.exitCode, 0) << tcp.err;
    if (::getuid() == 0) {
        EXPECT_NE(tcp.out.find("pid="), std::string::npos) << tcp.out;
    }
    EXPECT_EQ(tcp.out.find(owner), std::string::npos) << tcp.out;
    auto unixSockets = TestSupport::RunProgram("ss", {"-Hxlnp"});
    EXPECT_NE(unixSockets.out.find(socket), std::string::npos) << unixSockets.out;

    // The user's own connections get through the socket.
    const std::string connInfo = "host=" + folder + " port=" + port + " dbname=" + database_ +
                                 " user=" + Env("PGUSER", "postgres") + " connect_timeout=15";
    auto own =
        TestSupport::RunProgram("/usr/bin/psql", {"-X", "-w", "-At", "-c", "select 7", connInfo});
    EXPECT_EQ(own.out, "7\n") << own.err;

    std::string otherUser;
    if (::getuid() == 0) {
        otherUser = "vt-tunnel-" + std::to_string(::getpid());
        // Another test may hold the user database's lock a moment.
        ASSERT_TRUE(TestSupport::WaitUntil([&] {
            return TestSupport::RunProgram("useradd",
                                           {"-M", "-N", "-s", "/usr/sbin/nologin", otherUser})
                       .exitCode == 0;
        }));
        // The other user sees the runtime folder's entry, and is refused by the folder itself.
        auto listing = TestSupport::RunProgram("runuser", {"-u", otherUser, "--", "ls", runtime});
        EXPECT_EQ(listing.out, fs::path(folder).filename().string() + "\n") << listing.err;
        auto other = TestSupport::RunProgram(
            "runuser", {"-u", otherUser, "--", "env", "PGPASSWORD=" + Env("PGPASSWORD"),
                        "/usr/bin/psql", "-X", "-w", "-At", "-c", "select 7", connInfo});
        EXPECT_NE(other.exitCode, 0);
        EXPECT_EQ(other.out, "");
        EXPECT_NE(other.err.find("Permission denied"), std::string::npos) << other.err;
        TestSupport::WaitUntil(
            [&] { return TestSupport::RunProgram("userdel", {otherUser}).exitCode == 0; });
    }

    gate.reset();
    auto result = TestSupport::WaitProgram(program);
    EXPECT_EQ(result.exitCode, 0) << result.err << Log();
    EXPECT_FALSE(fs::exists(folder));
    // The log names the SSH host, never the socket's folder.
    EXPECT_EQ(Log().find("vellmar-ssh-"), std::string::npos) << Log();
    fs::remove_all(runtime);
    if (otherUser.empty()) GTEST_SKIP() << "a second user can only be made by root";
}

}  // namespace
