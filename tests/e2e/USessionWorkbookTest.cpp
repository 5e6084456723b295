// Workbooks keep every value: numbers a double cannot hold stay exact texts, a record refused
// part-way leaves nothing of its row, and a folder of workbooks names its sheets so that any
// table name makes a valid sheet. Every file is read back by openpyxl or xlrd.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/USessionExportFixture.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

using TestSupport::ReadFile;

// Exports a table of the test's schema into the workbook file's sheet "Data".
class WorkbookSession : public SessionExportPg {
protected:
    TestSupport::TRunResult ExportToWorkbook(const std::string& table, const std::string& file) {
        WriteSession(dir_ + table + ".uld",
                     {"ConvertType=TableToSelectFile", "SourceType=Table", "DestType=Excel",
                      "SourceSchema=" + schema_, "SourceTable=" + table,
                      "DataFile=" + dir_ + file, "SheetName=Data"});
        return Run({"session=" + dir_ + table + ".uld"});
    }
};

TEST_F(WorkbookSession, NumbersADoubleCannotHoldAreExactTexts) {
    // b: bigint (2^53 - 1, 2^53, 2^53 + 1, 19 digits, -2^63); d: a numeric written as
    // numbers; n: a numeric of many digits, a text column whatever its value; f: float8.
    Psql("CREATE TABLE " + schema_ +
         ".nums (id int, b bigint, d numeric(14,4), n numeric(40,10), f float8);"
         "INSERT INTO " +
         schema_ +
         ".nums VALUES (1, 9007199254740991, 1.5, 0.1, 0.1),"
         "(2, 9007199254740992, -1234567890.1234, 12345678901234567890.123456789, 1e300),"
         "(3, 9007199254740993, 0, 2, -2.5),"
         "(4, 1234567890123456789, 9999999999.9999, NULL, 123456789.123),"
         "(5, -9223372036854775808, NULL, NULL, NULL)");
    // Numbers as Python floats (repr names the double exactly: -9.223372036854776e+18 is
    // -2^63), texts as literals; a null is an empty text in a text column.
    const std::string expected =
        "sheet Data 6x5\n"
        "0,0 s 'id'\n0,1 s 'b'\n0,2 s 'd'\n0,3 s 'n'\n0,4 s 'f'\n"
        "1,0 n 1.0\n1,1 n 9007199254740991.0\n1,2 n 1.5\n1,3 s '0.1000000000'\n1,4 n 0.1\n"
        "2,0 n 2.0\n2,1 n 9007199254740992.0\n2,2 n -1234567890.1234\n"
        "2,3 s '12345678901234567890.1234567890'\n2,4 n 1e+300\n"
        "3,0 n 3.0\n3,1 s '9007199254740993'\n3,2 n 0.0\n3,3 s '2.0000000000'\n3,4 n -2.5\n"
        "4,0 n 4.0\n4,1 s '1234567890123456789'\n4,2 n 9999999999.9999\n4,3 s ''\n"
        "4,4 n 123456789.123\n"
        "5,0 n 5.0\n5,1 n -9.223372036854776e+18\n5,3 s ''\n";
    for (const char* file : {"nums.xlsx", "nums.xls"}) {
        SCOPED_TRACE(file);
        auto result = ExportToWorkbook("nums", file);
        ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
        EXPECT_EQ(TestSupport::Dump(dir_ + file), expected);
    }
}

// A record refused part-way (a text beyond a cell's 32,767 characters in its second column)
// leaves no cell behind: the next record takes its row, so the sheet holds exactly the
// accepted records. The last record refused as well leaves no row at the end. The log and the
// bad-record file name the refused source rows.
TEST_F(WorkbookSession, RecordRefusedPartWayLeavesNoCell) {
    Psql("CREATE TABLE " + schema_ + ".longs (id int, t text, x int); INSERT INTO " + schema_ +
         ".longs VALUES (1,'short',10),(2,repeat('x',40000),20),(3,'three',30),"
         "(4,repeat('y',40000),40)");
    const std::string expected =
        "sheet Data 3x3\n"
        "0,0 s 'id'\n0,1 s 't'\n0,2 s 'x'\n"
        "1,0 n 1.0\n1,1 s 'short'\n1,2 n 10.0\n"
        "2,0 n 3.0\n2,1 s 'three'\n2,2 n 30.0\n";
    for (const char* file : {"longs.xlsx", "longs.xls"}) {
        SCOPED_TRACE(file);
        auto result = ExportToWorkbook("longs", file);
        std::string log = ReadFile(dir_ + "run.log");
        EXPECT_EQ(result.exitCode, 5) << result.err << log.substr(0, 2000);
        EXPECT_EQ(TestSupport::Dump(dir_ + file), expected);
        for (const char* row : {"Row 2, Col: 1 [t]", "Row 4, Col: 1 [t]"})
            EXPECT_NE(log.find(std::string("Set Value Error, at  ") + row), std::string::npos)
                << row;
        std::string badRecords =
            TestSupport::RunPython(kCsvRecords, {home_ + "/Documents/Vellmar/longs_bad.csv"});
        EXPECT_EQ(badRecords.substr(0, 2), "2|");
        EXPECT_NE(badRecords.find("\n4|"), std::string::npos);
    }
}

// A folder of workbooks names each sheet after its table, cleaned by the rule of the file
// name and by the workbook's own sheet-name rules.
TEST_F(WorkbookSession, FolderCleansSheetNamesOfAnyTableName) {
    const struct {
        const char* table;
        const char* file;
        const char* sheet;
    } cases[] = {
        {"sales/2020", "sales_2020.xlsx", "sales_2020"},
        {"a:b", "a:b.xlsx", "a_b"},
        {"x[1]", "x[1].xlsx", "x_1_"},
        {"a name of forty characters and too long", "a name of forty characters and too long.xlsx",
         "a name of forty characters a"},
        {"plain", "plain.xlsx", "plain"},
    };
    std::string selected;
    for (const auto& c : cases) {
        Psql("CREATE TABLE " + schema_ + ".\"" + c.table + "\" (v int); INSERT INTO " + schema_ +
             ".\"" + c.table + "\" VALUES (7)");
        // Quoted, but for the last: the session file reader drops a pair of quotes around
        // the whole value.
        std::string item = c.table == std::string("plain") ? c.table : '"' + std::string(c.table) + '"';
        selected += (selected.empty() ? "" : ",") + item;
    }
    WriteSession(dir_ + "folder.ula",
                 {"ConvertType=TableSetToSelectFileSet", "SourceType=TableSet",
                  "DestType=ExcelSet", "SourceSchema=" + schema_, "SelectedItems=" + selected,
                  "DestFolder=" + dir_ + "out", "FileType=Xlsx (Excel 2007)"});
    auto result = Run({"session=" + dir_ + "folder.ula"});
    EXPECT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(TestSupport::Dump(dir_ + "out/" + c.file),
                  std::string("sheet ") + c.sheet + " 2x1\n0,0 s 'v'\n1,0 n 7.0\n");
    }
}

// Appending to a workbook whose sheet is full carries on in the follow-up sheets an earlier
// run filled: their rows stay, the rows go after them, and a new follow-up sheet starts only
// past the last full one.
TEST_F(WorkbookSession, AppendingCarriesOnInTheFollowUpSheetsAndKeepsTheirRows) {
    Psql("CREATE TABLE " + schema_ + ".first (id int); INSERT INTO " + schema_ +
         ".first SELECT generate_series(1, 5);"
         "CREATE TABLE " + schema_ + ".later (id int); INSERT INTO " + schema_ +
         ".later SELECT generate_series(6, 9)");
    // Three rows a sheet, the header included: two data rows.
    const std::string expected =
        "Data: 1 2\nData_2: 3 4\nData_3: 5 6\nData_4: 7 8\nData_5: 9\n";
    for (const char* file : {"series.xlsx", "series.xls"}) {
        SCOPED_TRACE(file);
        for (auto [table, saveType] : {std::pair{"first", "Replace"}, {"later", ""}}) {
            WriteSession(dir_ + table + ".uld",
                         {"ConvertType=TableToSelectFile", "SourceType=Table", "DestType=Excel",
                          "SourceSchema=" + schema_, "SourceTable=" + std::string(table),
                          "DataFile=" + dir_ + file, "SheetName=Data", "RecordLimit=3",
                          std::string("SaveType=") + saveType});
            auto result = Run({"session=" + dir_ + table + ".uld"});
            ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
        }
        // The ids below each sheet's header, sheets in name order.
        const char* script = R"(
import sys
path = sys.argv[1]
if path.endswith('.xlsx'):
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True)
    sheets = {s.title: [r[0] for r in s.iter_rows(min_row=2, values_only=True)] for s in book.worksheets}
else:
    import xlrd
    book = xlrd.open_workbook(path)
    sheets = {s.name: s.col_values(0)[1:] for s in book.sheets()}
for name in sorted(sheets):
    print(name + ': ' + ' '.join(str(int(v)) for v in sheets[name]))
)";
        EXPECT_EQ(TestSupport::RunPython(script, {dir_ + file}), expected);
    }
}

// An XLS sheet holds 256 columns: a table of 256 is written whole, one of 257 is refused
// with a message that says so, and nothing is written.
TEST_F(WorkbookSession, XlsTakesAllOfItsTwoHundredFiftySixColumns) {
    for (int columns : {256, 257}) {
        SCOPED_TRACE(columns);
        const std::string table = "w" + std::to_string(columns);
        const std::string range = "FROM generate_series(1, " + std::to_string(columns) + ") g";
        Psql("DO $$ BEGIN EXECUTE 'CREATE TABLE " + schema_ + "." + table + " (' || (SELECT " +
             "string_agg('c' || g || ' int', ',') " + range + ") || ')'; EXECUTE 'INSERT INTO " +
             schema_ + "." + table + " VALUES (' || (SELECT string_agg(g::text, ',') " + range +
             ") || ')'; END $$");
        auto result = ExportToWorkbook(table, table + ".xls");
        if (columns == 256) {
            ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
            std::string dump = TestSupport::Dump(dir_ + table + ".xls", "ends");
            for (const char* line : {"sheet Data 2x256\n", "0,0 s 'c1'\n", "0,255 s 'c256'\n",
                                     "1,0 n 1.0\n", "1,255 n 256.0\n"})
                EXPECT_NE(dump.find(line), std::string::npos) << line << dump;
        } else {
            EXPECT_EQ(result.exitCode, 5) << result.err;
            EXPECT_NE(result.err.find("An XLS sheet holds at most 256 columns, and the export "
                                      "has 257: \"" +
                                      dir_ + table + ".xls\" cannot be written."),
                      std::string::npos)
                << result.err;
            EXPECT_FALSE(std::filesystem::exists(dir_ + table + ".xls"));
        }
    }
}
