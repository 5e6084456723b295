// The manifest of a run: valid JSON whatever the items did, naming each item's output with
// the bytes and SHA-256 of the file on disk, the rows and the status, and the snapshot read.
// Read back by Python's json and hashlib.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/USessionExportFixture.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

using TestSupport::ReadFile;

namespace {
// Prints the run's fields and one line per item; checks each listed file's size and SHA-256.
constexpr const char* kManifest = R"(
import hashlib, json, os, sys
m = json.load(open(sys.argv[1]))
print(m['program'], m['exit_code'], m['database'] is not None, m['started'] <= m['ended'])
for s in m['sessions']:
    print('snapshot', s['snapshot'] is not None)
    for i in s['items']:
        ok = ''
        if i['output']:
            data = open(i['output'], 'rb').read()
            ok = ' size ok' if len(data) == i['bytes'] else ' size WRONG'
            ok += ' sha ok' if hashlib.sha256(data).hexdigest() == i['sha256'] else ' sha WRONG'
        print(i['source'], os.path.basename(i['output'] or '-'), i['rows'], i['rows_failed'], i['status'] + ok)
)";
}  // namespace

class ManifestSession : public SessionExportPg {};

TEST_F(ManifestSession, NamesEveryItemsFileRowsAndStatus) {
    Psql("CREATE TABLE " + schema_ +
         ".a AS SELECT g AS id FROM generate_series(1, 5) g;"
         "CREATE TABLE " +
         schema_ + ".b AS SELECT g AS id FROM generate_series(1, 7) g");
    // The third table does not exist: that item fails.
    WriteSession(
        dir_ + "tables.ula",
        {"ConvertType=TableSetToSelectFileSet", "SourceType=TableSet", "DestType=CsvSet",
         "SourceSchema=" + schema_, "SelectedItems=a,b,missing", "DestFolder=" + dir_ + "out",
         "FileExt=csv", "Encoding=UTF-8", "DestDelimiter=,", "DestQuotedBy=\"", "DestHeader=-1"});
    auto result = Run({"session=" + dir_ + "tables.ula", "manifest=" + dir_ + "run.json"});
    EXPECT_EQ(result.exitCode, 5) << ReadFile(dir_ + "run.log");
    std::string printed = TestSupport::RunPython(kManifest, {dir_ + "run.json"});
    EXPECT_EQ(printed,
              "vellmar 5 True True\n"
              "snapshot True\n"
              "a a.csv 5 0 Success size ok sha ok\n"
              "b b.csv 7 0 Success size ok sha ok\n"
              "missing - 0 0 Failed\n")
        << ReadFile(dir_ + "run.json");

    // A session can name a manifest of its own; a command line without one writes it.
    WriteSession(dir_ + "one.uld",
                 {"ConvertType=TableToSelectFile", "SourceType=Table", "DestType=Csv",
                  "SourceSchema=" + schema_, "SourceTable=b", "DataFile=" + dir_ + "b.csv.gz",
                  "Encoding=UTF-8", "Manifest=" + dir_ + "own.json"});
    ASSERT_EQ(Run({"session=" + dir_ + "one.uld"}).exitCode, 0) << ReadFile(dir_ + "run.log");
    EXPECT_EQ(TestSupport::RunPython(kManifest, {dir_ + "own.json"}),
              "vellmar 0 True True\nsnapshot True\nb b.csv.gz 7 0 Success size ok sha ok\n");
}

TEST_F(ManifestSession, AManifestThatCannotBeWrittenStopsItsRunBeforeItBegins) {
    Psql("CREATE TABLE " + schema_ + ".b AS SELECT g AS id FROM generate_series(1, 7) g");
    const std::string unwritable = dir_ + "no-such-folder/run.json";
    auto session = [&](const std::string& file, const std::string& data,
                       const std::string& manifest) {
        std::vector<std::string> keys = {"ConvertType=TableToSelectFile",
                                         "SourceType=Table",
                                         "DestType=Csv",
                                         "SourceSchema=" + schema_,
                                         "SourceTable=b",
                                         "DataFile=" + dir_ + data,
                                         "Encoding=UTF-8"};
        if (!manifest.empty()) keys.push_back("Manifest=" + manifest);
        WriteSession(dir_ + file, keys);
    };
    // As a parameter: nothing runs.
    session("plain.uld", "plain.csv", "");
    auto param = Run({"session=" + dir_ + "plain.uld", "manifest=" + unwritable});
    EXPECT_EQ(param.exitCode, 2) << param.err;
    EXPECT_NE(param.err.find("The manifest \"" + unwritable + "\" cannot be written"),
              std::string::npos)
        << param.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "plain.csv"));
    // As a session's key: that session does not run, the next one of the workspace does.
    session("bad.uld", "bad.csv", unwritable);
    session("good.uld", "good.csv", dir_ + "good.json");
    std::ofstream(dir_ + "work.txt") << dir_ + "bad.uld\n" << dir_ + "good.uld\n";
    auto key = Run({"workspace=" + dir_ + "work.txt"});
    EXPECT_EQ(key.exitCode, 2) << key.err;
    EXPECT_NE(key.err.find("bad.uld\": The manifest \"" + unwritable + "\" cannot be written"),
              std::string::npos)
        << key.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "bad.csv"));
    EXPECT_EQ(TestSupport::RunPython(kCsvRecords, {dir_ + "good.csv"}), "1\n2\n3\n4\n5\n6\n7\n");
    EXPECT_EQ(TestSupport::RunPython(kManifest, {dir_ + "good.json"}),
              "vellmar 0 True True\nsnapshot True\nb good.csv 7 0 Success size ok sha ok\n");
}
