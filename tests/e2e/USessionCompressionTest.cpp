// Compressed outputs: a name ending in ".gz" or ".zst", or the session's "Compression" key,
// streams a text output through gzip or zstd. Each file is opened by the gzip and zstd
// programs themselves and must hold exactly the bytes of the same export uncompressed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "e2e/USessionExportFixture.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

using TestSupport::ReadFile;

namespace {

class CompressedSession : public SessionExportPg {
protected:
    void SetUp() override {
        SessionExportPg::SetUp();
        if (IsSkipped()) return;
        Psql("CREATE TABLE " + schema_ +
             ".t (id int, name text, note text);"
             "INSERT INTO " +
             schema_ +
             ".t SELECT g, 'name ' || g || ' \"q\", é', "
             "CASE WHEN g % 3 = 0 THEN NULL ELSE 'line one' || chr(10) || 'line two' END "
             "FROM generate_series(1, 3000) g");
    }

    // Exports table t with the format's keys and the extra ones into `file`.
    TestSupport::TRunResult Export(const std::vector<std::string>& formatKeys,
                                   const std::string& file,
                                   const std::vector<std::string>& extra = {}) {
        std::vector<std::string> keys = {"ConvertType=TableToSelectFile", "SourceType=Table",
                                         "SourceSchema=" + schema_,       "SourceTable=t",
                                         "DataFile=" + dir_ + file,       "Encoding=UTF-8"};
        keys.insert(keys.end(), formatKeys.begin(), formatKeys.end());
        keys.insert(keys.end(), extra.begin(), extra.end());
        WriteSession(dir_ + "s.uld", keys);
        return Run({"session=" + dir_ + "s.uld"});
    }

    // Exports t into `file` with the format's keys and the key CompressionLevel=1, run with
    // the parameter compressionlevel=LEVEL.
    TestSupport::TRunResult RunWithLevel(std::vector<std::string> keys, const std::string& file,
                                         const char* level) {
        keys.push_back("CompressionLevel=1");
        std::vector<std::string> session = {"ConvertType=TableToSelectFile", "SourceType=Table",
                                            "SourceSchema=" + schema_,       "SourceTable=t",
                                            "DataFile=" + dir_ + file,       "Encoding=UTF-8"};
        session.insert(session.end(), keys.begin(), keys.end());
        WriteSession(dir_ + "level.uld", session);
        return Run({"session=" + dir_ + "level.uld", std::string("compressionlevel=") + level});
    }

    // The file's bytes as the named program decompresses them ("" with a failure).
    std::string Decompressed(const char* program, const std::string& file) {
        auto result = TestSupport::RunProgram(program, {"-dc", dir_ + file});
        EXPECT_EQ(result.exitCode, 0) << program << " " << file << ": " << result.err;
        return result.out;
    }
};

struct Format {
    const char* name;
    std::vector<std::string> keys;
};

const std::vector<Format>& Formats() {
    static const std::vector<Format> formats = {
        {"csv", {"DestType=Csv", "DestDelimiter=,", "DestQuotedBy=\"", "DestHeader=-1"}},
        {"txt", {"DestType=Txt", "DestDelimiter=;", "DestHeader=-1"}},
        {"tsv", {"DestType=Tsv", "DestDelimiter=TAB", "DestHeader=-1"}},
        {"xml", {"DestType=Xml", "RootName=rows", "RecordName=row"}},
        {"json", {"DestType=Json", "JsonFormat=Array With Name", "ArrayName=rows"}},
        {"html", {"DestType=Html"}},
        {"sql", {"DestType=Sql", "DestDBType=PostgreSQL", "DestTable=t", "DestMode=Insert"}},
    };
    return formats;
}

}  // namespace

TEST_F(CompressedSession, EveryTextFormatStreamsThroughGzipAndZstdByItsName) {
    for (const Format& format : Formats()) {
        SCOPED_TRACE(format.name);
        std::string plain = std::string("out.") + format.name;
        auto result = Export(format.keys, plain);
        ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
        std::string expected = ReadFile(dir_ + plain);
        ASSERT_GT(expected.size(), 100000u);
        for (auto [suffix, program] : {std::pair{".gz", "gzip"}, {".zst", "zstd"}}) {
            result = Export(format.keys, plain + suffix);
            ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
            EXPECT_LT(ReadFile(dir_ + plain + suffix).size(), expected.size() / 3) << suffix;
            EXPECT_EQ(Decompressed(program, plain + suffix), expected) << suffix;
        }
    }
}

// The key names the compression whatever the name ends with, a level is honoured, a second
// run keeps the first file as ".bak", and wrong words or levels say what is allowed.
TEST_F(CompressedSession, TheCompressionKeyDecidesAndIsChecked) {
    const Format& csv = Formats()[0];
    ASSERT_EQ(Export(csv.keys, "plain.csv").exitCode, 0);
    std::string expected = ReadFile(dir_ + "plain.csv");

    ASSERT_EQ(Export(csv.keys, "keyed.csv", {"Compression=gzip", "CompressionLevel=9"}).exitCode,
              0);
    EXPECT_EQ(Decompressed("gzip", "keyed.csv"), expected);
    ASSERT_EQ(Export(csv.keys, "keyed.csv", {"Compression=ZSTD", "CompressionLevel=19"}).exitCode,
              0);
    EXPECT_EQ(Decompressed("zstd", "keyed.csv"), expected);
    EXPECT_EQ(Decompressed("gzip", "keyed.csv.bak"), expected) << "the first run's file";
    ASSERT_EQ(Export(csv.keys, "none.csv.gz", {"Compression=none"}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir_ + "none.csv.gz"), expected);

    struct Refused {
        std::vector<std::string> keys;
        const char* message;
    };
    const Refused refused[] = {
        {{"Compression=bzip2"}, "Unknown compression \"bzip2\". Use one of: none, gzip, zstd."},
        {{"Compression=gzip", "CompressionLevel=12"},
         "Compression level 12 is not one gzip takes: use 1 to 9 (0 for its default)."},
    };
    for (const Refused& r : refused) {
        auto result = Export(csv.keys, "refused.csv", r.keys);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(ReadFile(dir_ + "run.log").find(r.message), std::string::npos)
            << ReadFile(dir_ + "run.log");
    }

    auto workbook = Export({"DestType=Excel", "SheetName=t"}, "book.xlsx", {"Compression=gzip"});
    EXPECT_NE(workbook.exitCode, 0);
    EXPECT_NE(ReadFile(dir_ + "run.log").find("A workbook is compressed already"),
              std::string::npos);
}

// A folder of outputs compresses every file and names each with the compression's ending.
TEST_F(CompressedSession, AFolderOfOutputsNamesEachCompressedFile) {
    Psql("CREATE TABLE " + schema_ + ".u AS SELECT * FROM " + schema_ + ".t WHERE id <= 10");
    WriteSession(dir_ + "folder.ula",
                 {"ConvertType=TableSetToSelectFileSet", "SourceType=TableSet", "DestType=CsvSet",
                  "SourceSchema=" + schema_, "SelectedItems=t,u", "DestFolder=" + dir_ + "out",
                  "FileExt=csv", "Encoding=UTF-8", "DestDelimiter=,", "DestQuotedBy=\"",
                  "DestHeader=-1", "Compression=zstd"});
    auto result = Run({"session=" + dir_ + "folder.ula"});
    ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
    std::string u = Decompressed("zstd", "out/u.csv.zst");
    EXPECT_EQ(u.substr(0, u.find('\n')), "\"id\",\"name\",\"note\"\r");
    // The header and ten records (line breaks inside values become blanks by default).
    EXPECT_EQ(std::count(u.begin(), u.end(), '\n'), 11);
    EXPECT_FALSE(Decompressed("zstd", "out/t.csv.zst").empty());
}

// A disk that fills up part-way through a compressed output fails the run and leaves the
// previous file as it was.
TEST_F(CompressedSession, AFullDiskKeepsThePreviousCompressedFile) {
    TestSupport::WriteFile(dir_ + "full.csv.gz", "previous");
    WriteSession(dir_ + "full.uld",
                 {"ConvertType=TableToSelectFile", "SourceType=Table", "SourceSchema=" + schema_,
                  "SourceTable=t", "DataFile=" + dir_ + "full.csv.gz", "Encoding=UTF-8",
                  "DestType=Csv", "DestDelimiter=,", "DestQuotedBy=\"", "DestHeader=-1"});
    TestSupport::TRunOptions options;
    options.maxFileBytes = 4096;
    auto result = TestSupport::WaitProgram(StartRun({"session=" + dir_ + "full.uld"}, options));
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(ReadFile(dir_ + "full.csv.gz"), "previous");
}

// compressionlevel= stands for the key in one run, for a text output and a workbook's sheets
// alike: the highest level makes a file of its own size (for a text, the smaller) of the same
// content. A level the kind does not take fails the item naming the levels it takes; one that
// is no level at all ends the run before it begins.
TEST_F(CompressedSession, TheLevelParameterStandsForTheKey) {
    const Format& csv = Formats()[0];
    ASSERT_EQ(Export(csv.keys, "plain.csv").exitCode, 0);
    const std::string expected = ReadFile(dir_ + "plain.csv");
    const std::vector<std::string> workbook = {"DestType=Excel", "SheetName=t",
                                               "ReplaceExistFile=-1"};
    for (const auto& [keys, file] : {std::pair{csv.keys, "out.csv.gz"}, {workbook, "book.xlsx"}}) {
        SCOPED_TRACE(file);
        std::map<std::string, size_t> sizes;
        for (const char* level : {"1", "9"}) {
            auto result = RunWithLevel(keys, file, level);
            ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
            sizes[level] = ReadFile(dir_ + file).size();
        }
        // Sheets this small and regular may come out smaller at the fast deflate's level 1
        // than at zlib's 9: that the level got there shows in a size of its own.
        if (std::string(file) == "book.xlsx")
            EXPECT_NE(sizes["9"], sizes["1"]);
        else
            EXPECT_LT(sizes["9"], sizes["1"]);
    }
    EXPECT_EQ(Decompressed("gzip", "out.csv.gz"), expected);
    EXPECT_EQ(TestSupport::RunPython("import sys, zipfile\n"
                                     "print(zipfile.ZipFile(sys.argv[1]).testzip())",
                                     {dir_ + "book.xlsx"}),
              "None\n");

    struct Refused {
        std::vector<std::string> keys;
        const char* file;
        const char* level;
        int exitCode;
        const char* message;
    };
    const Refused refused[] = {
        {csv.keys, "r.csv.gz", "12", 5,
         "Compression level 12 is not one gzip takes: use 1 to 9 (0 for its default)."},
        {workbook, "r.xlsx", "10", 5,
         "compression level 10 is not one a workbook takes: use 1 to 9 (0 for its default)"},
        {csv.keys, "r.csv.zst", "20", 2,
         "Parameter \"compressionlevel\" is \"20\"; it must be a whole number from 0 to 19."},
        {csv.keys, "r.csv.zst", "fast", 2,
         "Parameter \"compressionlevel\" is \"fast\"; it must be a whole number from 0 to 19."},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.level);
        auto result = RunWithLevel(r.keys, r.file, r.level);
        EXPECT_EQ(result.exitCode, r.exitCode);
        EXPECT_NE(ReadFile(dir_ + "run.log").find(r.message), std::string::npos)
            << ReadFile(dir_ + "run.log");
        EXPECT_FALSE(std::filesystem::exists(dir_ + r.file));
    }
    // Every file of a folder takes it as well.
    WriteSession(dir_ + "folder.ula",
                 {"ConvertType=TableSetToSelectFileSet", "SourceType=TableSet", "DestType=CsvSet",
                  "SourceSchema=" + schema_, "SelectedItems=t", "DestFolder=" + dir_ + "out",
                  "FileExt=csv", "Encoding=UTF-8", "Compression=gzip", "CompressionLevel=1"});
    auto folder = Run({"session=" + dir_ + "folder.ula", "compressionlevel=12"});
    EXPECT_EQ(folder.exitCode, 5);
    EXPECT_NE(ReadFile(dir_ + "run.log").find("Compression level 12 is not one gzip takes"),
              std::string::npos)
        << ReadFile(dir_ + "run.log");
}
