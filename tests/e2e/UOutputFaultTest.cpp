// Outputs that cannot be written, through the real program: a full disk (one item at a time and
// side by side), a file size limit, a compressed stream, a workbook, a bad-record file that
// cannot be written, and a pipeline whose reader closes early. Each ends its item at once with
// one log line naming the file and the system's message, the manifest says "Failed", and the
// previous output and its backup stay byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "e2e/USessionExportFixture.h"
#include "platform/UStrUtil.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// Each item of the manifest as "source status".
constexpr const char* kManifestStatuses = R"(
import json, sys
for s in json.load(open(sys.argv[1]))['sessions']:
    for i in s['items']:
        print(i['source'], i['status'])
)";

// A small tmpfs mounted on a folder while it lives: a disk that fills up. Needs root.
class TSmallDisk {
public:
    TSmallDisk(const std::string& folder, const std::string& size) : folder_(folder) {
        fs::create_directories(folder);
        auto result = TestSupport::RunProgram(
            "/bin/mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder});
        mounted_ = result.exitCode == 0;
        error_ = result.err;
    }
    ~TSmallDisk() {
        if (mounted_) TestSupport::RunProgram("/bin/umount", {"-l", folder_});
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};

// The log lines holding every one of the texts.
std::vector<std::string> LinesWith(const std::string& log, const std::vector<std::string>& texts) {
    std::vector<std::string> found;
    for (const std::string& line : StrUtil::SplitLines(log)) {
        bool all = true;
        for (const std::string& text : texts) all = all && line.find(text) != std::string::npos;
        if (all) found.push_back(line);
    }
    return found;
}

}  // namespace

class OutputFaultPg : public SessionExportPg {
protected:
    void SetUp() override {
        SessionExportPg::SetUp();
        if (IsSkipped()) return;
        // Four tables of about 1.2 MB of CSV each, and one whose long texts the workbook
        // refuses (row errors that go to the bad-record file).
        std::string sql;
        for (int t = 0; t < 4; ++t)
            sql += "CREATE TABLE " + schema_ + ".t" + std::to_string(t) +
                   " AS SELECT g, md5(g::text) AS m FROM generate_series(1, 30000) g;";
        sql += "CREATE TABLE " + schema_ + ".longs (id int, t text); INSERT INTO " + schema_ +
               ".longs VALUES (1, 'short'), (2, repeat('x', 40000)), (3, repeat('y', 40000))";
        Psql(sql);
    }

    // Into `folder` (ending in "/").
    std::vector<std::string> TablesSession(const std::string& folder, int jobs) {
        std::vector<std::string> keys = {"ConvertType=TableSetToSelectFileSet",
                                         "SourceType=TableSet",
                                         "DestType=CsvSet",
                                         "SourceSchema=" + schema_,
                                         "SelectedItems=t0,t1,t2,t3",
                                         "DataFolder=" + folder.substr(0, folder.size() - 1),
                                         "FileExt=csv",
                                         "Jobs=" + std::to_string(jobs)};
        for (const std::string& key : CsvKeys()) keys.push_back(key);
        return keys;
    }
    std::vector<std::string> TableSession(const std::string& table, const std::string& file,
                                          const std::string& destType) {
        std::vector<std::string> keys = {"ConvertType=TableToSelectFile", "SourceType=Table",
                                         "DestType=" + destType,          "SourceSchema=" + schema_,
                                         "SourceTable=" + table,          "DataFile=" + file};
        if (destType == "Excel") {
            keys.insert(keys.end(), {"SheetName=rows", "SaveType=Replace", "ReplaceExistFile=-1"});
        } else {
            for (const std::string& key : CsvKeys()) keys.push_back(key);
        }
        return keys;
    }

    // Gives each output a previous file and backup; they are what must stay.
    std::map<std::string, std::string> WritePrevious(const std::vector<std::string>& outputs) {
        std::map<std::string, std::string> files;
        for (const std::string& output : outputs) {
            fs::create_directories(fs::path(output).parent_path());
            files[output] = "previous " + output + "\r\n";
            files[output + ".bak"] = "older " + output + "\r\n";
        }
        for (const auto& [path, bytes] : files) WriteFile(path, bytes);
        return files;
    }
    // The files of the outputs' folders that start with an output's name (hidden ones too).
    static std::map<std::string, std::string> FilesBeside(const std::vector<std::string>& outputs) {
        std::map<std::string, std::string> files;
        for (const std::string& output : outputs) {
            std::string name = fs::path(output).filename().string();
            for (const auto& entry : fs::directory_iterator(fs::path(output).parent_path())) {
                std::string found = entry.path().filename().string();
                if (found.rfind(name, 0) == 0 || found.rfind("." + name, 0) == 0)
                    files[entry.path().string()] = ReadFile(entry.path().string());
            }
        }
        return files;
    }
};

TEST_F(OutputFaultPg, AFailingWriteFailsTheItemAndKeepsThePreviousOutput) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs as a full disk";
    const std::string full = dir_ + "full/";
    const std::string bad = home_ + "Documents/Vellmar/";
    auto tables = [](const std::string& folder) {
        std::vector<std::string> files;
        for (int t = 0; t < 4; ++t) files.push_back(folder + "t" + std::to_string(t) + ".csv");
        return files;
    };
    struct TCase {
        std::string name;
        std::string smallDisk;  // the folder that is a small disk, and its size
        std::string size;
        long maxFileBytes;
        std::vector<std::string> keys;
        std::vector<std::string> outputs;  // whose previous files stay
        std::vector<std::string> failing;  // the files the log names, one line each
        std::string message;
    };
    const TCase cases[] = {
        {"a folder of files, a full disk, one at a time", full, "512k", 0, TablesSession(full, 1),
         tables(full), tables(full), "No space left on device"},
        {"a folder of files, a full disk, side by side", full, "512k", 0, TablesSession(full, 4),
         tables(full), tables(full), "No space left on device"},
        {"a folder of files, a file size limit", "", "", 256 * 1024,
         TablesSession(dir_ + "limited/", 1), tables(dir_ + "limited/"), tables(dir_ + "limited/"),
         "File too large"},
        {"a compressed stream, a full disk",
         full,
         "64k",
         0,
         TableSession("t0", full + "t0.csv.gz", "Csv"),
         {full + "t0.csv.gz"},
         {full + "t0.csv.gz"},
         "No space left on device"},
        {"a workbook, a full disk",
         full,
         "64k",
         0,
         TableSession("t0", full + "t0.xlsx", "Excel"),
         {full + "t0.xlsx"},
         {full + "t0.xlsx"},
         "No space left on device"},
        {"a bad-record file on a full disk",
         bad,
         "16k",
         0,
         TableSession("longs", dir_ + "longs.xlsx", "Excel"),
         {dir_ + "longs.xlsx"},
         {bad + "longs_bad.csv"},
         "No space left on device"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TSmallDisk> disk;
        if (!c.smallDisk.empty()) {
            disk = std::make_unique<TSmallDisk>(c.smallDisk, c.size);
            if (!disk->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk->Error();
        }
        std::map<std::string, std::string> previous = WritePrevious(c.outputs);
        WriteSession(dir_ + "s.ula", c.keys);
        TestSupport::TRunOptions options;
        options.maxFileBytes = c.maxFileBytes;
        options.timeoutSeconds = 300;
        auto result = TestSupport::WaitProgram(
            StartRun({"session=" + dir_ + "s.ula", "manifest=" + dir_ + "run.json"}, options));
        std::string log = ReadFile(dir_ + "run.log");

        EXPECT_EQ(result.exitCode, 5) << result.err << log.substr(0, 4000);
        EXPECT_EQ(FilesBeside(c.outputs), previous);
        for (const std::string& file : c.failing) {
            EXPECT_EQ(LinesWith(log, {"\"" + file + "\"", c.message}).size(), 1u)
                << file << "\n"
                << log.substr(0, 4000);
        }
        // Nothing is told row after row.
        EXPECT_EQ(LinesWith(log, {c.message}).size(), c.failing.size()) << log.substr(0, 4000);
        EXPECT_EQ(LinesWith(log, {"Write Data Error"}).size(), 0u);
        std::string statuses;
        for (const std::string& output : c.outputs) {
            std::string table = fs::path(output).filename().string();
            statuses += table.substr(0, table.find('.')) + " Failed\n";
        }
        EXPECT_EQ(TestSupport::RunPython(kManifestStatuses, {dir_ + "run.json"}), statuses);
        disk.reset();
        fs::remove(dir_ + "run.log");
    }
}

// A pipeline whose reader stops early (head): the export ends at the first write that finds
// the pipe closed, with SIGPIPE ignored by the caller or at its default, and says so once;
// the log and the manifest are written and the exit code tells the failure.
TEST_F(OutputFaultPg, AReaderThatClosesStandardOutputEndsTheRun) {
    WriteSession(dir_ + "q.ulq",
                 {"ConvertType=QueryToSelectFile", "SourceType=Query", "DestType=Csv",
                  "Sql=select g, md5(g::text) from generate_series(1, 300000) g", "DataFile=-",
                  "Encoding=UTF-8", "DestDelimiter=,"});
    // The caller's own disposition is what the shell passes on.
    struct sigaction atDefault {
    }, before{};
    atDefault.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &atDefault, &before);
    for (bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE at its default");
        std::string script = std::string(ignored ? "trap '' PIPE; " : "") +
                             "{ \"$0\" \"$@\"; echo $? > '" + dir_ + "rc'; } | head -c 100 > '" +
                             dir_ + "head.out'";
        std::vector<std::string> args = {"-c", script, Env("VELLMAR_BIN")};
        for (const std::string& param : Logon()) args.push_back(param);
        for (const std::string& param : {"session=" + dir_ + "q.ulq", "logfile=" + dir_ + "run.log",
                                         "manifest=" + dir_ + "run.json"})
            args.push_back(param);
        auto shell = TestSupport::RunProgram("/bin/sh", args, {"VELLMAR_HOME=" + home_}, 300);
        ASSERT_EQ(shell.exitCode, 0) << shell.err;
        std::string log = ReadFile(dir_ + "run.log");

        EXPECT_EQ(ReadFile(dir_ + "rc"), "5\n") << shell.err << log.substr(0, 4000);
        EXPECT_EQ(ReadFile(dir_ + "head.out").size(), 100u);
        EXPECT_EQ(LinesWith(log, {"the reader of standard output closed it"}).size(), 1u)
            << log.substr(0, 4000);
        EXPECT_EQ(LinesWith(log, {"Broken pipe"}).size(), 1u);
        EXPECT_NE(shell.err.find("the reader of standard output closed it"), std::string::npos)
            << shell.err;
        EXPECT_EQ(TestSupport::RunPython(kManifestStatuses, {dir_ + "run.json"}), "Data Failed\n");
        fs::remove(dir_ + "run.log");
        fs::remove(dir_ + "rc");
    }
    sigaction(SIGPIPE, &before, nullptr);
}
