// Large-object values unloaded into files of their own by saved sessions run through the real
// program: the files and their bytes, and the paths the exported file holds instead.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/USessionExportFixture.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

using TestSupport::ReadFile;

namespace {

// Prints each CSV record (sys.argv[1]) with its fields joined by "|"; a field naming a file
// below the root (sys.argv[2]) is shown as "<path relative to the root>" and the file's
// bytes in hexadecimal. Then every file found below the root, and "OUTSIDE" for a file a
// field names that is not below it.
constexpr const char* kLobCells =
    "import csv, os, sys\n"
    "root = sys.argv[2]\n"
    "real = os.path.realpath(root) + os.sep\n"
    "for r in csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig')):\n"
    "    cells = []\n"
    "    for v in r:\n"
    "        if os.path.isfile(v):\n"
    "            if not os.path.realpath(v).startswith(real): cells.append('OUTSIDE ' + v)\n"
    "            else: cells.append('<' + os.path.relpath(v, root) + '>' +\n"
    "                               open(v, 'rb').read().hex())\n"
    "        else: cells.append(v)\n"
    "    print('|'.join(cells))\n"
    "for d, _, files in sorted(os.walk(root)):\n"
    "    for f in sorted(files): print('file', os.path.relpath(os.path.join(d, f), root))\n";

// Lower case as python prints bytes; upper case as the reader writes a byte column as text.
std::string Hex(const std::string& bytes, bool upper = false) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// The lines, each ended by a line feed, as python prints them.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

const std::string kMemo3 = "Z\xC3\xBCrich\nline 3";

}  // namespace

class LobUnloadPg : public SessionExportPg {
protected:
    void SetUp() override {
        SessionExportPg::SetUp();
        if (IsSkipped()) return;
        // Row 1: no photo; row 2: both empty; row 3: every byte value and a text with a line
        // break; row 4: no memo.
        Psql("CREATE TABLE " + schema_ +
             ".docs (id int, photo bytea, memo text);"
             "INSERT INTO " +
             schema_ +
             ".docs VALUES (1, NULL, 'first'), (2, '', ''), "
             "(3, (SELECT decode(string_agg(lpad(to_hex(g), 2, '0'), '' ORDER BY g), 'hex') "
             "FROM generate_series(0, 255) g), E'Z\xC3\xBCrich\\nline 3'), (4, '\\x01', NULL);");
    }
    // A session of the type with the CSV keys, the keys given and the large-object keys.
    void WriteLobSession(const std::string& file, std::vector<std::string> keys,
                         const std::vector<std::string>& lobKeys) {
        std::vector<std::string> csv = CsvKeys();
        keys.insert(keys.end(), csv.begin(), csv.end());
        keys.insert(keys.end(), lobKeys.begin(), lobKeys.end());
        WriteSession(dir_ + file, keys);
    }
    std::vector<std::string> TableKeys(const std::string& table, const std::string& output) {
        return {
            "ConvertType=TableToSelectFile", "SourceType=Table",     "DestType=Csv",
            "SourceSchema=" + schema_,       "SourceTable=" + table, "DataFile=" + dir_ + output};
    }
    // The python view of the CSV output and of the files below the root.
    std::string Cells(const std::string& output, const std::string& root) {
        return TestSupport::RunPython(kLobCells, {dir_ + output, root});
    }
};

TEST_F(LobUnloadPg, ATableSessionWritesEachValueIntoAFileAndExportsItsPath) {
    std::string root = dir_ + "lob";
    WriteLobSession("docs.uld", TableKeys("docs", "docs.csv"),
                    {"ExportBlob=1", "ExportClob=1", "ToSeparateFile=1", "FolderRoot=" + root,
                     "FolderFileCount=2"});
    auto result = Run({"session=" + dir_ + "docs.uld"});
    EXPECT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
    // A NULL value writes no file and stays empty; an empty value gives an empty file.
    EXPECT_EQ(Cells("docs.csv", root),
              Lines({"id|photo|memo", "1||<00000000/00000001.memo.blob>" + Hex("first"),
                     "2|<00000001/00000002.photo.blob>|<00000001/00000002.memo.blob>",
                     "3|<00000001/00000003.photo.blob>" + Hex(AllBytes()) +
                         "|<00000001/00000003.memo.blob>" + Hex(kMemo3),
                     "4|<00000002/00000004.photo.blob>01|", "file 00000000/00000001.memo.blob",
                     "file 00000001/00000002.memo.blob", "file 00000001/00000002.photo.blob",
                     "file 00000001/00000003.memo.blob", "file 00000001/00000003.photo.blob",
                     "file 00000002/00000004.photo.blob"}));
    // The exported text is the path itself, below the root as the session names it.
    EXPECT_NE(ReadFile(dir_ + "docs.csv").find("\"" + root + "/00000000/00000001.memo.blob\""),
              std::string::npos);

    // No files per folder: every row with a large object fails as a read error.
    WriteLobSession(
        "zero.uld", TableKeys("docs", "zero.csv"),
        {"ExportBlob=1", "ToSeparateFile=1", "FolderRoot=" + dir_ + "zero", "FolderFileCount=0"});
    result = Run({"session=" + dir_ + "zero.uld"});
    std::string log = ReadFile(dir_ + "run.log");
    EXPECT_EQ(result.exitCode, 5) << result.err << log;
    EXPECT_NE(log.find("Division by zero"), std::string::npos) << log;
    EXPECT_NE(log.find("Read Data Error"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "zero"));
}

// ExportBlob unloads the bytea column, ExportClob the text column; without ToSeparateFile or
// without the keys the values are exported as ever (a lone LF of a text is removed by the
// CSV options, a byte column is written as hexadecimal text).
TEST_F(LobUnloadPg, ExportBlobAndExportClobChooseWhatAQuerySessionUnloads) {
    const std::string asText =
        Lines({"id|photo|memo", "3|" + Hex(AllBytes(), true) + "|Z\xC3\xBCrichline 3", "4|01|"});
    const struct {
        const char* name;
        std::vector<std::string> keys;
        std::string expected;
    } cases[] = {
        {"blob only",
         {"ExportBlob=1", "ExportClob=0", "ToSeparateFile=1"},
         Lines({"id|photo|memo",
                "3|<00000000/00000001.photo.blob>" + Hex(AllBytes()) + "|Z\xC3\xBCrichline 3",
                "4|<00000000/00000002.photo.blob>01|", "file 00000000/00000001.photo.blob",
                "file 00000000/00000002.photo.blob"})},
        {"clob only",
         {"ExportBlob=0", "ExportClob=1", "ToSeparateFile=1"},
         Lines({"id|photo|memo",
                "3|" + Hex(AllBytes(), true) + "|<00000000/00000001.memo.blob>" + Hex(kMemo3),
                "4|01|", "file 00000000/00000001.memo.blob"})},
        {"not to separate files", {"ExportBlob=1", "ExportClob=1", "ToSeparateFile=0"}, asText},
        {"no keys", {}, asText},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string root = dir_ + "lob" + std::to_string(++run);
        std::vector<std::string> lob = c.keys;
        if (!lob.empty()) lob.push_back("FolderRoot=" + root);
        WriteLobSession(
            "docs.ulq",
            {"ConvertType=QueryToSelectFile", "SourceType=Query", "DestType=Csv",
             "Sql=select id, photo, memo from " + schema_ + ".docs where id > 2 order by id",
             "DataFile=" + dir_ + "docs.csv"},
            lob);
        auto result = Run({"session=" + dir_ + "docs.ulq"});
        EXPECT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
        EXPECT_EQ(Cells("docs.csv", root), c.expected);
    }
}

// The tables of a many-item session each unload into a folder of their own below the root,
// and neither a column name nor a table name leads out of it.
TEST_F(LobUnloadPg, ManyTableSessionsUnloadEachTableIntoItsOwnFolder) {
    Psql("CREATE TABLE " + schema_ +
         ".odd (id int, \"../x\" bytea, \"a/b\" text, \"..\" text);"
         "INSERT INTO " +
         schema_ +
         ".odd VALUES (1, '\\x2e2e', 'ab', 'dots');"
         "CREATE TABLE " +
         schema_ + ".\"..\" AS SELECT * FROM " + schema_ + ".docs WHERE id = 4;");

    // Tables to files.
    WriteLobSession(
        "many.ula",
        {"ConvertType=TableSetToSelectFileSet", "SourceType=TableSet", "DestType=CsvSet",
         "SourceSchema=" + schema_, "SelectedItems=docs,odd", "DataFolder=" + dir_ + "out",
         "FileExt=csv"},
        {"ExportBlob=1", "ExportClob=1", "ToSeparateFile=1", "FolderRoot=" + dir_ + "lob"});
    auto result = Run({"session=" + dir_ + "many.ula"});
    EXPECT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
    std::string files =
        Lines({"file docs/00000000/00000001.memo.blob", "file docs/00000000/00000002.memo.blob",
               "file docs/00000000/00000002.photo.blob", "file docs/00000000/00000003.memo.blob",
               "file docs/00000000/00000003.photo.blob", "file docs/00000000/00000004.photo.blob",
               "file odd/00000000/00000001..._x.blob", "file odd/00000000/00000001.__.blob",
               "file odd/00000000/00000001.a_b.blob"});
    EXPECT_EQ(Cells("out/odd.csv", dir_ + "lob"),
              Lines({"id|../x|a/b|..",
                     "1|<odd/00000000/00000001..._x.blob>2e2e"
                     "|<odd/00000000/00000001.a_b.blob>" +
                         Hex("ab") + "|<odd/00000000/00000001.__.blob>" + Hex("dots")}) +
                  files);
    EXPECT_EQ(Cells("out/docs.csv", dir_ + "lob"),
              Lines({"id|photo|memo", "1||<docs/00000000/00000001.memo.blob>" + Hex("first"),
                     "2|<docs/00000000/00000002.photo.blob>|<docs/00000000/00000002.memo.blob>",
                     "3|<docs/00000000/00000003.photo.blob>" + Hex(AllBytes()) +
                         "|<docs/00000000/00000003.memo.blob>" + Hex(kMemo3),
                     "4|<docs/00000000/00000004.photo.blob>01|"}) +
                  files);

    // Similar tables into one file; the table named ".." gets a harmless folder name.
    WriteLobSession(
        "similar.uls",
        {"ConvertType=TableSetToSelectFile", "SourceType=TableSet", "DestType=Csv",
         "SourceSchema=" + schema_, "SelectedItems=docs,..", "DataFile=" + dir_ + "similar.csv"},
        {"ExportBlob=1", "ToSeparateFile=1", "FolderRoot=" + dir_ + "similar"});
    result = Run({"session=" + dir_ + "similar.uls"});
    EXPECT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
    EXPECT_EQ(
        Cells("similar.csv", dir_ + "similar"),
        Lines({"id|photo|memo", "1||first", "2|<docs/00000000/00000002.photo.blob>|",
               "3|<docs/00000000/00000003.photo.blob>" + Hex(AllBytes()) + "|Z\xC3\xBCrichline 3",
               "4|<docs/00000000/00000004.photo.blob>01|", "4|<__/00000000/00000001.photo.blob>01|",
               "file __/00000000/00000001.photo.blob", "file docs/00000000/00000002.photo.blob",
               "file docs/00000000/00000003.photo.blob",
               "file docs/00000000/00000004.photo.blob"}));
}
