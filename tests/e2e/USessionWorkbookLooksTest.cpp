// Workbooks made to be read at once (the Xlsx... session keys): dates, times and Booleans as
// typed cells in the named zone, a bold frozen header with a filter, measured widths, the
// Run info sheet; sessions without the keys write the bytes they always wrote. Files are read
// back by openpyxl and by SheetJS (Node), the values compared with the server's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "UVersion.h"
#include "e2e/USessionExportFixture.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

using TestSupport::ReadFile;

namespace {

const std::vector<std::string> kAllLooks = {"XlsxTypedCells=1", "XlsxHeaderStyle=1",
                                            "XlsxColumnWidths=1"};

// Each sheet as openpyxl reads it: "== NAME freeze filter widths", then per row its cells:
// a date cell as "D" and its ISO value, a Boolean as "B", anything else as its repr; "*"
// after a bold cell.
constexpr const char* kLooks = R"PY(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
for ws in book.worksheets:
    widths = [ws.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width
              for i in range(ws.max_column) if openpyxl.utils.get_column_letter(i + 1) in ws.column_dimensions]
    print('==', ws.title, ws.freeze_panes, ws.auto_filter.ref, widths)
    for row in ws.iter_rows():
        cells = []
        for c in row:
            if c.is_date: text = 'D' + c.value.isoformat()
            elif isinstance(c.value, bool): text = 'B' + str(c.value)
            else: text = repr(c.value)
            cells.append(text + ('*' if c.font.b else ''))
        print(' '.join(cells))
)PY";

// Every sheet as SheetJS converts it to CSV, the cells as their formats show them.
std::string SheetJsCsv(const std::string& file) {
    auto result = TestSupport::RunProgram(
        "/usr/bin/node",
        {std::string(VELLMAR_PROJECT_DIR) + "/tests/readers/sheetjs-csv.mjs", file}, {}, 120);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

std::string Query(const std::string& sql) {
    auto result = TestSupport::RunProgram("/usr/bin/psql", {"-X", "-At", "-c", sql});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

}  // namespace

class WorkbookLooks : public SessionExportPg {
protected:
    TestSupport::TRunResult Export(const std::string& table, const std::string& file,
                                   std::vector<std::string> keys) {
        std::vector<std::string> all = {
            "ConvertType=TableToSelectFile", "SourceType=Table",     "DestType=Excel",
            "SourceSchema=" + schema_,       "SourceTable=" + table, "DataFile=" + dir_ + file};
        all.insert(all.end(), keys.begin(), keys.end());
        // The sheet Data, written anew, unless the test says otherwise (the first key of a
        // name counts).
        for (const char* key : {"SheetName=Data", "SaveType=Replace"}) {
            std::string name = std::string(key).substr(0, std::string(key).find('=') + 1);
            if (std::none_of(keys.begin(), keys.end(),
                             [&](const std::string& k) { return k.starts_with(name); }))
                all.push_back(key);
        }
        WriteSession(dir_ + table + ".uld", all);
        return Run({"session=" + dir_ + table + ".uld"});
    }
};

// Dates, time stamps and times become date cells, Booleans Boolean cells; a zoned time
// stamp is shown in the session's zone (the server's when none is named), which its header
// names. What no date cell holds (before 1900-03-01, infinite, BC, the hour 24) stays the
// server's text, counted per column in the log.
TEST_F(WorkbookLooks, TypedCellsHoldTheServersValuesInTheNamedZone) {
    Psql("CREATE TABLE " + schema_ +
         ".v (id int, d date, ts timestamp, tz timestamptz, tm time, b boolean, n text);"
         "INSERT INTO " +
         schema_ +
         ".v VALUES"
         "(1, '2024-02-10', '2024-02-10 17:45:12', '2024-07-01 12:00:00+00', '08:30:00', true, "
         "'x'),"
         "(2, '1900-03-01', '2024-02-10 17:45:12.25', '2024-01-15 23:30:00.5+00', "
         "'23:59:59.5', false, NULL),"
         "(3, '1900-02-28', '9999-12-31 23:59:59', '2024-03-31 00:59:59+00', '24:00:00', NULL,"
         " ''),"
         "(4, 'infinity', '-infinity', 'infinity', NULL, NULL, NULL),"
         "(5, '0044-03-15 BC', NULL, '2024-03-31 01:00:00+00', NULL, NULL, NULL)");
    const struct {
        const char* zone;
        const char* label;
        const char* sqlZone;  // the zone the server converts into for the expected values
    } zones[] = {
        {"", "UTC+00:00", "UTC"},  // the test server runs in UTC
        {"Europe/Berlin", "Europe/Berlin", "Europe/Berlin"},
        {"Etc/GMT-2", "UTC+02:00", "Etc/GMT-2"},
        {"America/Sao_Paulo", "America/Sao_Paulo", "America/Sao_Paulo"},
    };
    for (const auto& z : zones) {
        SCOPED_TRACE(z.zone);
        ASSERT_EQ(Query("SHOW TimeZone"), "UTC\n");
        auto result =
            Export("v", "v.xlsx", {"XlsxTypedCells=1", std::string("XlsxTimeZone=") + z.zone});
        std::string log = ReadFile(dir_ + "run.log");
        ASSERT_EQ(result.exitCode, 0) << result.err << log;
        // The zoned column as the server shows it in that zone, as openpyxl prints it.
        std::string tz = Query(
            "SELECT CASE WHEN isfinite(tz) THEN 'D' || to_char(tz AT TIME ZONE '" +
            std::string(z.sqlZone) +
            "', 'YYYY-MM-DD\"T\"HH24:MI:SS') || CASE WHEN extract(microseconds FROM tz)::int "
            "% 1000000 <> 0 THEN to_char(tz AT TIME ZONE '" +
            z.sqlZone +
            "', '.US') ELSE '' END ELSE repr END FROM (SELECT id, tz, '''' || tz::text || '''' "
            "AS repr FROM " +
            schema_ + ".v) s ORDER BY id");
        std::vector<std::string> zoned;
        for (size_t at = 0, end; (end = tz.find('\n', at)) != std::string::npos; at = end + 1)
            zoned.push_back(tz.substr(at, end - at));
        ASSERT_EQ(zoned.size(), 5u) << tz;
        const std::string expected =
            "== Data None None []\n"
            "'id' 'd' 'ts' 'tz (" +
            std::string(z.label) +
            ")' 'tm' 'b' 'n'\n"
            "1 D2024-02-10T00:00:00 D2024-02-10T17:45:12 " +
            zoned[0] +
            " D08:30:00 BTrue 'x'\n"
            "2 D1900-03-01T00:00:00 D2024-02-10T17:45:12.250000 " +
            zoned[1] +
            " D23:59:59.500000 BFalse ''\n"
            "3 '1900-02-28' D9999-12-31T23:59:59 " +
            zoned[2] +
            " '24:00:00' None ''\n"
            "4 'infinity' '-infinity' " +
            zoned[3] +
            " None None ''\n"
            "5 '0044-03-15 BC' None " +
            zoned[4] + " None None ''\n";
        EXPECT_EQ(TestSupport::RunPython(kLooks, {dir_ + "v.xlsx"}), expected);
        for (const char* line : {"Column \"d\" of \"", "\": 3 value(s) kept as text",
                                 "Column \"ts\" of \"", "Column \"tm\" of \""})
            EXPECT_NE(log.find(line), std::string::npos) << line << log;
        EXPECT_NE(log.find("Column \"ts\" of \"" + dir_ + "v.xlsx\": 1 value(s)"),
                  std::string::npos);
    }
    // A second reader shows the date cells in their formats, ISO dates.
    std::string csv = SheetJsCsv(dir_ + "v.xlsx");
    EXPECT_NE(csv.find("\n1,2024-02-10,2024-02-10 17:45:12,2024-07-01 09:00:00,08:30:00,TRUE,x\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\n2,1900-03-01,2024-02-10 17:45:12.250,"), std::string::npos) << csv;

    // A zone nobody knows fails the item before anything is written, saying which key.
    auto bad = Export("v", "bad.xlsx", {"XlsxTypedCells=1", "XlsxTimeZone=Mars/Base"});
    EXPECT_EQ(bad.exitCode, 5);
    EXPECT_NE(bad.err.find("The time zone \"Mars/Base\" (XlsxTimeZone) is not known"),
              std::string::npos)
        << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "bad.xlsx"));
}

// The header is bold and frozen with a filter over the data, on every sheet: a continuation
// sheet repeats the header and its looks. Each column is as wide as its header or widest
// value among the first 1,000 values, plus 2, at most 60; the rows after those are not
// measured.
TEST_F(WorkbookLooks, HeaderStyleAndWidthsOnEverySheet) {
    Psql("CREATE TABLE " + schema_ +
         ".w (id int, label text, day date);"
         "INSERT INTO " +
         schema_ +
         ".w SELECT g, CASE WHEN g = 2 THEN repeat('m', 70) "
         "WHEN g = 1200 THEN repeat('z', 40) ELSE 'r' || g END, DATE '2024-01-01' + g "
         "FROM generate_series(1, 1203) g");
    // 1,001 rows a sheet: the header and the 1,000 rows measured; Data_2 holds 203.
    auto result =
        Export("w", "w.xlsx",
               {"XlsxTypedCells=1", "XlsxHeaderStyle=1", "XlsxColumnWidths=1", "RecordLimit=1001"});
    ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
    std::string looks = TestSupport::RunPython(kLooks, {dir_ + "w.xlsx"});
    // Data_2 stands before Data (a next sheet goes before the last); its widths measure its
    // own rows, the 40 z of row 1,200 among them.
    for (const char* line :
         {"== Data_2 A2 A1:C204 [6.0, 42.0, 12.0]\n'id'* 'label'* 'day'*\n1001 'r1001' "
          "D2026-09-28T00:00:00\n",
          "== Data A2 A1:C1001 [6.0, 60.0, 12.0]\n'id'* 'label'* 'day'*\n1 'r1' "
          "D2024-01-02T00:00:00\n"})
        EXPECT_NE(looks.find(line), std::string::npos) << line << looks.substr(0, 600);
}

// The Run info sheet, last, names the source, server, database, snapshot, program and time,
// and per sheet the rows written and those refused (a text beyond a cell's 32,767
// characters). A data sheet of that name is refused: the record would replace it.
TEST_F(WorkbookLooks, RunInfoSheetSaysWhatMadeTheWorkbook) {
    Psql("CREATE TABLE " + schema_ + ".r (id int, t text); INSERT INTO " + schema_ +
         ".r VALUES (1, 'a'), (2, repeat('x', 40000)), (3, 'c'), (4, 'd')");
    auto result = Export("r", "r.xlsx", {"XlsxRunInfo=1", "RecordLimit=3"});
    ASSERT_EQ(result.exitCode, 5) << result.err;
    const char* script = R"PY(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
print(book.sheetnames)
for row in book['Run info'].iter_rows(values_only=True):
    print('|'.join('' if v is None else str(v) for v in row))
)PY";
    std::string info = TestSupport::RunPython(script, {dir_ + "r.xlsx"});
    std::regex expected(
        "\\['Data_2', 'Data', 'Run info'\\]\n"
        "Field\\|Value\\|\n"
        "Source\\|" +
        schema_ +
        "\\.r\\|\n"
        "Server\\|" +
        Env("PGHOST") + ":" + Env("PGPORT") +
        "\\|\n"
        "Database\\|" +
        database_ +
        "\\|\n"
        "Snapshot\\|[0-9A-F]+-[0-9A-F]+-[0-9]+\\|\n"
        "Program\\|Vellmar " +
        std::string(VELLMAR_VERSION) +
        "\\|\n"
        "Exported\\|[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\|\n"
        "\\|\\|\n"
        "Sheet\\|Rows written\\|Rows failed\n"
        "Data\\|2\\|1\n"
        "Data_2\\|1\\|0\n");
    EXPECT_TRUE(std::regex_match(info, expected)) << info;

    auto refused = Export("r", "named.xlsx", {"XlsxRunInfo=1", "SheetName=run INFO"});
    EXPECT_EQ(refused.exitCode, 5);
    EXPECT_NE(refused.err.find("The sheet \"Run info\" holds the record of the run"),
              std::string::npos)
        << refused.err;
}

// Without the keys a workbook is the one this program always wrote, part for part; an XLS
// file is the same with the keys as without them.
TEST_F(WorkbookLooks, SessionsWithoutTheKeysWriteTheBytesTheyAlwaysWrote) {
    Psql("CREATE TABLE " + schema_ + ".g (id int, d date, b boolean, t text); INSERT INTO " +
         schema_ + ".g VALUES (1, '2024-02-10', true, ' padded <&> '), (2, NULL, false, 'x')");
    auto result = Export("g", "g.xlsx", {});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const char* parts = R"PY(
import sys, zipfile, hashlib
z = zipfile.ZipFile(sys.argv[1])
for n in z.namelist(): print(n, len(z.read(n)), hashlib.sha256(z.read(n)).hexdigest())
print(z.read('xl/worksheets/sheet1.xml').decode())
)PY";
    EXPECT_EQ(
        TestSupport::RunPython(parts, {dir_ + "g.xlsx"}),
        "[Content_Types].xml 680 2bb85ed4ca1edbd73bc2df269dd0e0f61feb70a3f926a80b0a8db4f8633e3a8c\n"
        "_rels/.rels 296 9f96bb683e71c45171c7ae310bf6c37fb5a834bb9738497ac7084c42ac9c2d9a\n"
        "xl/workbook.xml 320 cdbf92ad4e8fbc155e3ef8189c3fa66114713a641cd677eea3a113f60e45f176\n"
        "xl/_rels/workbook.xml.rels 424 "
        "1b2fc82d18a622c89e94093d1d5a256857ac9641b8ee51a8290ea82796b1060f\n"
        "xl/styles.xml 694 4323cdfcda85942b9c9b28b4730a6d6865505647ebd74a1eeabbeb47367c01de\n"
        "xl/worksheets/sheet1.xml 771 "
        "67d13b505ecf9b25bc1721c5dacedad430d245f8b782db92ca58cbb865a150e8\n"
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>id</t></is></c><c r=\"B1\" "
        "t=\"inlineStr\"><is><t>d</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>b</t></is></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>t</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>1</v>"
        "</c><c r=\"B2\" t=\"inlineStr\"><is><t>2024-02-10</t></is></c><c r=\"C2\" "
        "t=\"inlineStr\"><is><t>True</t></is></c><c r=\"D2\" t=\"inlineStr\"><is><t "
        "xml:space=\"preserve\"> padded &lt;&amp;&gt; </t></is></c></row><row r=\"3\"><c "
        "r=\"A3\"><v>2</v></c><c r=\"B3\" t=\"inlineStr\"><is><t></t></is></c><c r=\"C3\" "
        "t=\"inlineStr\"><is><t>False</t></is></c><c r=\"D3\" t=\"inlineStr\"><is><t>x</t></is>"
        "</c></row></sheetData></worksheet>\n");
    std::vector<std::string> looks = kAllLooks;
    looks.push_back("XlsxRunInfo=1");
    ASSERT_EQ(Export("g", "plain.xls", {}).exitCode, 0);
    ASSERT_EQ(Export("g", "looks.xls", looks).exitCode, 0);
    EXPECT_EQ(TestSupport::Dump(dir_ + "looks.xls"), TestSupport::Dump(dir_ + "plain.xls"));
    EXPECT_EQ(ReadFile(dir_ + "looks.xls").size(), ReadFile(dir_ + "plain.xls").size());
}

// Appending to a workbook with its looks keeps the sheet's styles, frozen row and widths as
// they are; the appended rows are typed and the filter covers them.
TEST_F(WorkbookLooks, AppendingKeepsTheLooksOfTheSheet) {
    Psql("CREATE TABLE " + schema_ + ".a1 (id int, day date); INSERT INTO " + schema_ +
         ".a1 VALUES (1, '2024-05-01');"
         "CREATE TABLE " +
         schema_ + ".a2 (id int, day date); INSERT INTO " + schema_ +
         ".a2 VALUES (1234567890, '2025-06-02')");
    std::vector<std::string> first = kAllLooks, second = kAllLooks;
    first.push_back("SaveType=Replace");
    second.push_back("SaveType=");
    ASSERT_EQ(Export("a1", "a.xlsx", first).exitCode, 0);
    ASSERT_EQ(Export("a2", "a.xlsx", second).exitCode, 0) << ReadFile(dir_ + "run.log");
    EXPECT_EQ(TestSupport::RunPython(kLooks, {dir_ + "a.xlsx"}),
              "== Data A2 A1:B3 [4.0, 12.0]\n"
              "'id'* 'day'*\n"
              "1 D2024-05-01T00:00:00\n"
              "1234567890 D2025-06-02T00:00:00\n");
}

// One workbook, a sheet made with the looks and one without, each appended to the other way:
// neither run restyles, freezes, filters or measures a sheet it did not begin, nor changes
// the cells already there. The rows appended with typed cells are typed, the others text.
TEST_F(WorkbookLooks, AppendingTheOtherWayKeepsEachSheetAsItWas) {
    Psql("CREATE TABLE " + schema_ + ".a1 (id int, day date); INSERT INTO " + schema_ +
         ".a1 VALUES (1, '2024-05-01');"
         "CREATE TABLE " +
         schema_ + ".a2 (id int, day date); INSERT INTO " + schema_ +
         ".a2 VALUES (1234567890, '2025-06-02')");
    auto keys = [](std::vector<std::string> looks, const char* sheet, const char* saveType) {
        looks.push_back(std::string("SheetName=") + sheet);
        looks.push_back(std::string("SaveType=") + saveType);
        return looks;
    };
    ASSERT_EQ(Export("a1", "b.xlsx", keys(kAllLooks, "Styled", "Replace")).exitCode, 0);
    ASSERT_EQ(Export("a1", "b.xlsx", keys({}, "Plain", "Replace")).exitCode, 0);
    const std::string before = TestSupport::RunPython(kLooks, {dir_ + "b.xlsx"});
    ASSERT_EQ(before,
              "== Plain None None []\n'id' 'day'\n1 '2024-05-01'\n"
              "== Styled A2 A1:B2 [4.0, 12.0]\n'id'* 'day'*\n1 D2024-05-01T00:00:00\n");
    ASSERT_EQ(Export("a2", "b.xlsx", keys(kAllLooks, "Plain", "")).exitCode, 0)
        << ReadFile(dir_ + "run.log");
    ASSERT_EQ(Export("a2", "b.xlsx", keys({}, "Styled", "")).exitCode, 0)
        << ReadFile(dir_ + "run.log");
    EXPECT_EQ(TestSupport::RunPython(kLooks, {dir_ + "b.xlsx"}),
              "== Plain None None []\n'id' 'day'\n1 '2024-05-01'\n"
              "1234567890 D2025-06-02T00:00:00\n"
              "== Styled A2 A1:B3 [4.0, 12.0]\n'id'* 'day'*\n1 D2024-05-01T00:00:00\n"
              "1234567890 '2025-06-02'\n");
}

// The office suite's spreadsheet, headless, opens workbooks made with every look and without
// them: it shows the typed cells through their formats as ISO dates and times, Booleans as
// Booleans, the zoned time stamps in the named zone; its own file of the workbook holds them
// as dates and times, where the workbook without the looks holds texts. Numbers are shown as
// the server has them, and so are the values a double cannot hold (kept as text).
TEST_F(WorkbookLooks, TheSpreadsheetOpensBothWorkbooksWithDatesAsDates) {
    Psql("CREATE TABLE " + schema_ +
         ".c (id int, big bigint, d date, ts timestamp, tz timestamptz, tm time, b boolean, "
         "f float8, n numeric, t text); INSERT INTO " +
         schema_ +
         ".c VALUES (1, 9007199254740993, '2024-02-10', '2024-02-10 17:45:12', "
         "'2024-07-01 12:00:00+00', '08:30:00', true, 1234.5678, 12345678901234.5678, 'x'),"
         "(2, -42, '1900-03-01', '2024-02-10 17:45:12.25', '2024-01-15 23:30:00.5+00', "
         "'23:59:59.5', false, -1.5e-300, 0.1, '007'),"
         "(3, NULL, 'infinity', NULL, NULL, NULL, NULL, NULL, NULL, 'a,b \"q\"')");
    std::vector<std::string> looks = kAllLooks;
    looks.insert(looks.end(), {"XlsxRunInfo=1", "XlsxTimeZone=Europe/Berlin"});
    ASSERT_EQ(Export("c", "on.xlsx", looks).exitCode, 0) << ReadFile(dir_ + "run.log");
    ASSERT_EQ(Export("c", "off.xlsx", {}).exitCode, 0) << ReadFile(dir_ + "run.log");

    // A profile of this test's own, so that tests running side by side do not hand their
    // files to one another's office process; timeout ends a hung converter with all it
    // started. The C locale keeps the shown numbers in one form on every machine.
    auto convert = [&](const std::string& target) {
        auto result =
            TestSupport::RunProgram("/usr/bin/timeout",
                                    {"-k", "10", "240", "/usr/bin/soffice",
                                     "-env:UserInstallation=file://" + dir_ + "office-profile",
                                     "--headless", "--convert-to", target, "--outdir",
                                     dir_ + "office", dir_ + "on.xlsx", dir_ + "off.xlsx"},
                                    {"LC_ALL=C.UTF-8"}, 300);
        EXPECT_EQ(result.exitCode, 0) << target << "\n" << result.out << result.err;
    };
    // Comma, double quote, UTF-8, from line 1; cells as shown; every sheet to a file of its own.
    convert("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1");
    convert("fods");
    EXPECT_EQ(ReadFile(dir_ + "office/on-Data.csv"),
              "id,big,d,ts,tz (Europe/Berlin),tm,b,f,n,t\n"
              "1,9007199254740993,2024-02-10,2024-02-10 17:45:12,2024-07-01 14:00:00,08:30:00,"
              "TRUE,1234.5678,12345678901234.5678,x\n"
              "2,-42,1900-03-01,2024-02-10 17:45:12.250,2024-01-16 00:30:00.500,23:59:59.500,"
              "FALSE,-1.5E-300,0.1,007\n"
              "3,,infinity,,,,,,,\"a,b \"\"q\"\"\"\n");
    EXPECT_NE(ReadFile(dir_ + "office/on-Run info.csv").find("\nData,3,0"), std::string::npos);
    EXPECT_EQ(ReadFile(dir_ + "office/off-Data.csv"),
              "id,big,d,ts,tz,tm,b,f,n,t\n"
              "1,9007199254740993,2024-02-10,2024-02-10 17:45:12,2024-07-01 12:00:00+00,"
              "08:30:00,True,1234.5678,12345678901234.5678,x\n"
              "2,-42,1900-03-01,2024-02-10 17:45:12.25,2024-01-15 23:30:00.5+00,23:59:59.5,"
              "False,-1.5E-300,0.1,007\n"
              "3,,infinity,,,,,,,\"a,b \"\"q\"\"\"\n");

    // The type the spreadsheet gave each cell of the data rows, "-" for none.
    const char* types = R"PY(
import sys, xml.etree.ElementTree as ET
T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'
O = '{urn:oasis:names:tc:opendocument:xmlns:office:1.0}'
for table in ET.parse(sys.argv[1]).getroot().iter(T + 'table'):
    if table.get(T + 'name') != 'Data': continue
    for row in list(table.iter(T + 'table-row'))[1:4]:
        cells = []
        for c in row.findall(T + 'table-cell'):
            cells += [c.get(O + 'value-type', '-')] * min(int(c.get(T + 'number-columns-repeated', '1')), 10)
        print(' '.join(cells[:10]))
)PY";
    EXPECT_EQ(TestSupport::RunPython(types, {dir_ + "office/on.fods"}),
              "float string date date date time float float string string\n"
              "float float date date date time float float string string\n"
              "float - string - - - - - - string\n");
    EXPECT_EQ(TestSupport::RunPython(types, {dir_ + "office/off.fods"}),
              "float string string string string string string float string string\n"
              "float float string string string string string float string string\n"
              "float - string - - - - - - string\n");
}

// A tables-to-files session gives every workbook of its folder the looks its keys name (the
// run-info sheet included); an XLS folder keeps the plain form whatever the keys say.
TEST_F(WorkbookLooks, EveryWorkbookOfAFolderGetsTheLooks) {
    Psql("CREATE TABLE " + schema_ + ".a (id int, day date, ok boolean);" + "INSERT INTO " +
         schema_ + ".a VALUES (1, DATE '2024-03-01', true);" + "CREATE TABLE " + schema_ +
         ".b AS SELECT 7 AS n, TIMESTAMP '2024-05-06 07:08:09' AS at");
    struct TCase {
        const char* fileType;
        const char* extension;
        std::vector<std::string> expected;
    } cases[] = {
        {"Xlsx (Excel 2007)",
         "xlsx",
         {"== a A2 A1:C2 [4.0, 12.0, 6.0]\n'id'* 'day'* 'ok'*\n1 D2024-03-01T00:00:00 BTrue\n",
          "== b A2 A1:B2 [3.0, 21.0]\n'n'* 'at'*\n7 D2024-05-06T07:08:09\n"}},
        {"Xls (Excel)", "xls", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fileType);
        std::string out = dir_ + c.extension + "/";
        WriteSession(
            dir_ + "folder.ula",
            {"ConvertType=TableSetToSelectFileSet", "SourceType=TableSet", "DestType=ExcelSet",
             "SourceSchema=" + schema_, "SelectedItems=a,b", "DestFolder=" + out,
             std::string("FileType=") + c.fileType, "XlsxTypedCells=1", "XlsxTimeZone=UTC",
             "XlsxHeaderStyle=1", "XlsxColumnWidths=1", "XlsxRunInfo=1"});
        auto result = Run({"session=" + dir_ + "folder.ula"});
        ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
        for (const std::string& line : c.expected) {
            std::string table = line.substr(3, 1);
            std::string looks = TestSupport::RunPython(kLooks, {out + table + ".xlsx"});
            EXPECT_NE(looks.find(line), std::string::npos) << line << looks;
            EXPECT_NE(looks.find("== Run info "), std::string::npos) << looks;
        }
        if (c.expected.empty()) {
            // xlrd reads the XLS file's cells as they always were: the date as its text.
            std::string cells = TestSupport::RunPython(
                "import sys, xlrd\nws = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                "print(ws.row_values(1))",
                {out + "a.xls"});
            EXPECT_EQ(cells, "[1.0, '2024-03-01', 'True']\n");
        }
    }
}
