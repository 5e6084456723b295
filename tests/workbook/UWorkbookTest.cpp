// The workbook component, checked against independent readers: openpyxl for XLSX and xlrd
// for XLS (Debian's /usr/bin/python3), and files written by openpyxl and xlwt.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <random>

#include "platform/UBackgroundWork.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"
#include "workbook/UWorkbook.h"

using TestSupport::Dump;
using TestSupport::ReadFile;
using TestSupport::RunPython;
using TestSupport::ScratchDir;
using TestSupport::WriteFile;

namespace {
// The dot is part of the result: file names use it as it is, and the test names below cut it off.
std::string Ext(TWorkbookFormat format) {
    return format == TWorkbookFormat::Xls ? ".xls" : ".xlsx";
}

// The same kind of dump from our own reader, for comparison with the independent one.
std::string OwnDump(const std::string& path, TWorkbookFormat format) {
    TWorkbook book(format);
    book.SetFileName(path);
    book.Read();
    std::string out;
    for (int i = 0; i < book.SheetCount(); ++i) {
        const TWorksheet& sheet = book.Sheet(i);
        // LastRow and LastColumn are indexes, so one is added to get a size. A sheet without cells
        // has -1 and gives 0, and the loops below do not run.
        out += "sheet " + sheet.Name() + " " + std::to_string(sheet.LastRow() + 1) + "x" +
               std::to_string(sheet.LastColumn() + 1) + "\n";
        for (int r = 0; r <= sheet.LastRow(); ++r)
            for (int c = 0; c <= sheet.LastColumn(); ++c) {
                // Cell takes the column first, while the dump prints the row first.
                TCellValue v = sheet.Cell(c, r);
                if (v.Type == TCellType::Empty) continue;
                // Whatever is not a number is marked "s", and texts are not quoted. The lines are
                // therefore not identical to those of Dump, and the tests look for single lines in
                // them.
                out += std::to_string(r) + "," + std::to_string(c) + " " +
                       (v.Type == TCellType::Number ? "n " : "s ") + v.AsText() + "\n";
            }
    }
    return out;
}

// Returns the message for further checks. When nothing is thrown the failure is recorded and an
// empty text comes back, so a search in it fails as well. An exception of another type is not
// caught and ends the test.
std::string ExpectThrows(const std::function<void()>& action) {
    try {
        action();
    } catch (const EWorkbookError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no EWorkbookError";
    return {};
}

class WorkbookFormats : public ::testing::TestWithParam<TWorkbookFormat> {};
// Test names may hold only letters, digits and underscores, so ".xlsx" is cut to "xlsx".
INSTANTIATE_TEST_SUITE_P(Both, WorkbookFormats,
                         ::testing::Values(TWorkbookFormat::Xls, TWorkbookFormat::Xlsx),
                         [](const auto& info) { return Ext(info.param).substr(1); });
}  // namespace

TEST_P(WorkbookFormats, IndependentReaderSeesSheetsTypesAndText) {
    std::string path = ScratchDir() + "out" + Ext(GetParam());
    TWorkbook book(GetParam());
    book.SetFileName(path);
    TWorksheet& data = book.InsertSheet(0, "Data");
    const char* header[] = {"id", "code", "amount", "note"};
    for (int c = 0; c < 4; ++c) data.SetText(c, 0, header[c]);
    data.SetNumber(0, 1, 1);
    // Looks like a number but is stored as text, so the leading zeros have to survive.
    data.SetText(1, 1, "007");
    data.SetNumber(2, 1, 2.5);
    // Characters of two, three and four bytes in UTF-8, the last outside the 16-bit range. The
    // literal is broken before "e" because a hex escape takes as many hex digits as follow, and
    // "e" is one.
    data.SetText(3, 1,
                 "Gr\xC3\xBC\xC3\x9F"
                 "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80");
    // Far beyond a 64-bit integer, which ends near 9.2e18, so the number has to be kept as
    // floating point.
    data.SetNumber(0, 2, -1e20);  // row 2 leaves column 1 empty
    data.SetNumber(2, 2, 0.1);
    // Spaces at both ends, markup characters, quotes and a line break: each is something an XML
    // writer must escape or mark to keep.
    data.SetText(3, 2, " a<b & \"c\"\nline ");
    // A sheet inserted before the last one.
    TWorksheet& next = book.InsertSheet(book.SheetCount() - 1,
                                        "\xC3\x9C"
                                        "bersicht \xE6\x97\xA5");
    next.SetText(0, 0, "only");
    book.Write();

    std::string expected =
        "sheet \xC3\x9C"
        "bersicht \xE6\x97\xA5 1x1\n"
        "0,0 s 'only'\n"
        "sheet Data 3x4\n"
        "0,0 s 'id'\n0,1 s 'code'\n0,2 s 'amount'\n0,3 s 'note'\n"
        "1,0 n 1.0\n1,1 s '007'\n1,2 n 2.5\n"
        "1,3 s 'Gr\xC3\xBC\xC3\x9F"
        "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80'\n"
        "2,0 n -1e+20\n2,2 n 0.1\n2,3 s ' a<b & \"c\"\\nline '\n";
    // The whole dump is compared, so an extra cell, a changed type or a wrong order of sheets
    // fails. There is no line for 2,1, the cell left empty.
    EXPECT_EQ(Dump(path), expected);

    std::string own = OwnDump(path, GetParam());
    EXPECT_NE(own.find("sheet Data 3x4\n"), std::string::npos) << own;
    // Two spaces follow the "s": one belongs to the dump, the other is the first character of the
    // text.
    EXPECT_NE(own.find("2,3 s  a<b & \"c\"\nline \n"), std::string::npos) << own;
    EXPECT_NE(own.find("2,0 n -1e+20\n"), std::string::npos) << own;
    EXPECT_EQ(own.find("2,1 "), std::string::npos) << own;
}

TEST_P(WorkbookFormats, TextsSpreadsheetsCannotCarryPlainlyComeBackWhole) {
    std::string path = ScratchDir() + "odd" + Ext(GetParam());
    // The position in the list is also the row of the cell. The list covers an empty text, control
    // characters, a text that looks like the _xHHHH_ escape of XLSX (x0041 would read as "A"), a
    // noncharacter, an invalid byte and a long text with one wide character at its end.
    const std::vector<std::string> texts = {"",
                                            "tab\there",
                                            "cr\r\nlf",
                                            "bell\x07"
                                            "end",
                                            "_x0041_ stays",
                                            "\xEF\xBF\xBE",
                                            "\xFF bad byte",
                                            std::string(5000, 'x') + "\xE2\x82\xAC"};
    // Sheet names carry the same characters (an XLS file can hold any).
    const std::string oddName = "t\tb\x07 _x0041_\x01";
    {
        // The writing book is gone before the file is read, so the texts below can come only from
        // the file.
        TWorkbook book(GetParam());
        book.SetFileName(path);
        TWorksheet& sheet = book.InsertSheet(0, "S");
        for (size_t i = 0; i < texts.size(); ++i) sheet.SetText(0, static_cast<int>(i), texts[i]);
        book.InsertSheet(1, oddName);
        book.Write();
    }
    TWorkbook book(GetParam());
    book.SetFileName(path);
    book.Read();
    EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"S", oddName}));
    for (size_t i = 0; i < texts.size(); ++i) {
        TCellValue cell = book.Sheet(0).Cell(0, static_cast<int>(i));
        // Holds for the empty text too: a cell set to "" is a text cell and not an empty one.
        EXPECT_EQ(cell.Type, TCellType::Text) << i;
        // The byte FF cannot occur in UTF-8 and comes back as the replacement character U+FFFD.
        // Text 5 is U+FFFE, which differs in its last byte and must return unchanged.
        std::string want = i == 6 ? "\xEF\xBF\xBD bad byte" : texts[i];
        EXPECT_EQ(cell.Text, want) << i;
    }
}

TEST_P(WorkbookFormats, RefusesWhatTheFormatCannotHold) {
    auto format = GetParam();
    TWorkbook book(format);
    book.SetFileName("/tmp/never-written" + Ext(format));
    TWorksheet& sheet = book.InsertSheet(0, "S");
    auto limits = WorkbookLimits(format);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()})
        EXPECT_NE(ExpectThrows([&] { sheet.SetNumber(0, 0, bad); }).find("not a number"),
                  std::string::npos);
    EXPECT_NE(ExpectThrows([&] { sheet.SetText(0, limits.MaxRows, "x"); }).find("outside"),
              std::string::npos);
    EXPECT_NE(ExpectThrows([&] { sheet.SetText(limits.MaxColumns, 0, "x"); }).find("outside"),
              std::string::npos);
    sheet.SetText(limits.MaxColumns - 1, limits.MaxRows - 1, "corner");
    EXPECT_EQ(sheet.LastRow(), limits.MaxRows - 1);
    EXPECT_EQ(sheet.LastColumn(), limits.MaxColumns - 1);
    ExpectThrows([&] { sheet.SetText(0, 1, std::string(kMaxCellTextLength + 1, 'x')); });

    // Names: cut to 31 UTF-16 units, unique ignoring case, no reserved characters.
    std::string forty(40, 'n');
    EXPECT_EQ(book.InsertSheet(1, forty).Name(), std::string(31, 'n'));
    std::string message = ExpectThrows([&] { book.InsertSheet(0, "s"); });
    EXPECT_NE(message.find("already exists"), std::string::npos) << message;
    EXPECT_NE(message.find("never-written"), std::string::npos) << message;
    for (const char* bad : {"", "a/b", "a[1]", "x:y", "q?", "'quoted'", "a*", "b\\c"})
        ExpectThrows([&] { book.InsertSheet(0, bad); });
    // SafeSheetName makes each of them a name the workbook takes; the cut comes before the
    // apostrophe rule, so that no apostrophe ends up at the end.
    const struct {
        std::string name;
        size_t length;
        std::string safe;
    } cleaned[] = {
        {"", 31, "Sheet"},
        {"a/b", 31, "a_b"},
        {"a[1]", 31, "a_1_"},
        {"x:y", 31, "x_y"},
        {"q?", 31, "q_"},
        {"'quoted'", 31, "_quoted_"},
        {"a*", 31, "a_"},
        {"b\\c", 31, "b_c"},
        {"it's", 31, "it's"},
        {std::string(27, 'n') + "'tail", 28, std::string(27, 'n') + "_"},
        {"two\nlines\t", 31, "two_lines_"},
    };
    int position = 2;
    for (const auto& c : cleaned) {
        std::string safe = SafeSheetName(c.name, c.length);
        EXPECT_EQ(safe, c.safe) << c.name;
        EXPECT_EQ(book.InsertSheet(position++, safe).Name(), safe);
    }
    book.RenameSheet(0, "S");  // its own name, other case rules aside
    book.RenameSheet(0, "Renamed");
    EXPECT_EQ(book.FindSheet("RENAMED"), 0);
    EXPECT_EQ(book.FindSheet("missing"), -1);
    ExpectThrows([&] { book.RenameSheet(1, "renamed"); });
}

TEST_P(WorkbookFormats, RowsThatWentOutCanNoLongerBeReadOrChanged) {
    TWorkbook book(GetParam());
    TWorksheet& sheet = book.InsertSheet(0, "S");
    // Columns of the current row may be filled in any order, here 1 before 0.
    sheet.SetNumber(1, 0, 1);
    sheet.SetNumber(0, 0, 2);  // same row: still in memory
    EXPECT_EQ(sheet.Cell(0, 0).Number, 2);
    // The first cell of a later row sends the earlier one out. From here on row 0 can be neither
    // read nor changed, and both attempts must raise.
    sheet.SetNumber(0, 1, 3);
    ExpectThrows([&] { sheet.Cell(0, 0); });
    ExpectThrows([&] { sheet.SetNumber(0, 0, 4); });
    EXPECT_EQ(sheet.Cell(0, 1).Number, 3);
    EXPECT_EQ(sheet.LastRow(), 1);
    // The bounds cover rows that are no longer in memory: column 1 was used only in row 0.
    EXPECT_EQ(sheet.LastColumn(), 1);

    // A row still in memory can be forgotten whole; one that went out cannot.
    sheet.SetText(1, 2, "refused");
    sheet.DiscardRow(2);
    // The discarded row no longer counts, so the last row falls back from 2 to 1.
    EXPECT_EQ(sheet.LastRow(), 1);
    // Reading the forgotten row gives an empty text and no error, unlike a row that went out.
    EXPECT_EQ(sheet.CellText(1, 2), "");
    sheet.SetNumber(0, 2, 5);  // the next row takes its place
    // Filling the row again must not bring the discarded "refused" back.
    EXPECT_EQ(sheet.CellText(1, 2), "");
    ExpectThrows([&] { sheet.DiscardRow(1); });
}

TEST_P(WorkbookFormats, AppendingKeepsUntouchedSheetsAndSavingNeverDestroysTheOldFile) {
    auto format = GetParam();
    std::string path = ScratchDir() + "keep" + Ext(format);
    {
        TWorkbook book(format);
        book.SetFileName(path);
        for (const char* name : {"A", "Data", "B"}) {
            TWorksheet& sheet = book.InsertSheet(book.SheetCount(), name);
            for (int r = 0; r < 10; ++r) {
                sheet.SetText(0, r, std::string(name) + std::to_string(r));
                sheet.SetNumber(1, r, r);
            }
        }
        book.Write();
    }
    TWorkbook book(format);
    book.SetFileName(path);
    book.Read();
    ASSERT_EQ(book.SheetNames(), (std::vector<std::string>{"A", "Data", "B"}));
    int data = book.FindSheet("data");
    EXPECT_EQ(book.Sheet(data).LastRow(), 9);
    EXPECT_EQ(book.Sheet(data).CellText(0, 9), "Data9");
    book.Sheet(data).SetText(0, 10, "appended");
    book.DeleteSheets(book.FindSheet("a"));
    book.InsertSheet(book.SheetCount() - 1, "New").SetNumber(0, 0, 42);
    book.RenameSheet(book.FindSheet("B"), "B2");

    // A failed save (the temporary name is taken by a folder) is a failing write naming the
    // file, and leaves the old file alone.
    std::string before = ReadFile(path);
    std::filesystem::create_directory(path + ".tmp~");
    try {
        book.Write();
        ADD_FAILURE() << "no error";
    } catch (const EOutputError& e) {
        EXPECT_EQ(e.Path(), path);
    }
    EXPECT_EQ(ReadFile(path), before);
    std::filesystem::remove(path + ".tmp~");

    book.Write();
    std::string dump = Dump(path);
    EXPECT_EQ(dump.substr(0, dump.find("\n0,0")), "sheet Data 11x2") << dump;
    EXPECT_NE(dump.find("9,0 s 'Data9'\n9,1 n 9.0\n10,0 s 'appended'\nsheet New 1x1\n0,0 n 42.0\n"
                        "sheet B2 10x2\n0,0 s 'B0'\n0,1 n 0.0\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("9,0 s 'B9'\n9,1 n 9.0\n"), std::string::npos) << dump;
}

TEST(Workbook, XlsSheetAtTheRowLimitWithManyAndLongStrings) {
    std::string path = ScratchDir() + "long.xls";
    TWorkbook book(TWorkbookFormat::Xls);
    book.SetFileName(path);
    TWorksheet& sheet = book.InsertSheet(0, "Long");
    // 65536 rows is all an XLS sheet can hold: the last index is 65535.
    for (int r = 0; r < 65536; ++r) {
        sheet.SetNumber(0, r, r);
        sheet.SetText(1, r, "row " + std::to_string(r));  // unique: the string table spans records
        // Only two different texts in this column, next to one where each is unique, so the string
        // table gets both repeated and single entries.
        sheet.SetText(2, r, r % 2 ? "odd" : "even");
    }
    // Long texts split across CONTINUE records, in 8-bit and 16-bit form.
    TWorksheet& texts = book.InsertSheet(1, "Texts");
    // An XLS record holds at most 8224 bytes. The first text needs 9000 in 8-bit form and the
    // second 9000 * 2 = 18000 in 16-bit form, so neither fits into one record.
    std::string latin(9000, 'l'), wide;
    for (int i = 0; i < 9000; ++i) wide += "\xE6\x97\xA5";
    texts.SetText(0, 0, latin);
    texts.SetText(0, 1, wide);
    book.Write();

    // With "ends" the dump has only the first and the last row of a sheet, which keeps the
    // expected text short for 65536 rows.
    EXPECT_EQ(Dump(path, "ends"),
              "sheet Long 65536x3\n0,0 n 0.0\n0,1 s 'row 0'\n0,2 s 'even'\n"
              "65535,0 n 65535.0\n65535,1 s 'row 65535'\n65535,2 s 'odd'\n"
              "sheet Texts 2x1\n0,0 s '" +
                  latin + "'\n1,0 s '" + wide + "'\n");
    TWorkbook again(TWorkbookFormat::Xls);
    again.SetFileName(path);
    again.Read();
    // A row from the middle, which the shortened dump does not show.
    EXPECT_EQ(again.Sheet(0).CellText(1, 40000), "row 40000");
    EXPECT_EQ(again.Sheet(1).CellText(0, 1), wide);
}

TEST(Workbook, ReadsAndExtendsAWorkbookWrittenByOpenpyxl) {
    std::string path = ScratchDir() + "openpyxl.xlsx";
    RunPython(R"PY(
import sys, openpyxl
wb = openpyxl.Workbook()
a = wb.active
a.title = 'A'
a.append(['name', 'n', 'flag'])
a.append(['Zoë', 3, True])
a['E7'] = 2.25
a['B3'] = '=1/0'
data = wb.create_sheet('Data')
for i in range(5): data.append([f'r{i}', i])
hidden = wb.create_sheet('Hidden')
hidden.sheet_state = 'hidden'
hidden['A1'] = 'secret'
wb.save(sys.argv[1])
)PY",
              {path});
    TWorkbook book(TWorkbookFormat::Xlsx);
    book.SetFileName(path);
    book.Read();
    ASSERT_EQ(book.SheetNames(), (std::vector<std::string>{"A", "Data", "Hidden"}));
    const TWorksheet& a = book.Sheet(0);
    // The cell E7 sets both bounds: row 7 has index 6 and column E has index 4.
    EXPECT_EQ(a.LastRow(), 6);
    EXPECT_EQ(a.LastColumn(), 4);
    // Cell(0, 1) is A2, as the column comes first. The operator compares type, number and text
    // together.
    EXPECT_EQ(a.Cell(0, 1), (TCellValue{TCellType::Text, 0, "Zo\xC3\xAB"}));
    EXPECT_EQ(a.Cell(1, 1), (TCellValue{TCellType::Number, 3, ""}));
    // A boolean gives the text "TRUE", although the file stores it as a value of its own type.
    EXPECT_EQ(a.CellText(2, 1), "TRUE");
    EXPECT_EQ(a.CellText(4, 6), "2.25");
    EXPECT_EQ(book.Sheet(1).LastRow(), 4);

    // Replace Data by a new sheet before the last one; A and Hidden keep their contents.
    book.DeleteSheets(book.FindSheet("Data"));
    // "A" and "Hidden" are left after the deletion, so the position is 1 and "Data" gets its old
    // place back.
    TWorksheet& fresh = book.InsertSheet(book.SheetCount() - 1, "Data");
    fresh.SetText(0, 0, "fresh");
    book.Write();
    std::string dump = Dump(path);
    // "b True" shows that the boolean is saved as a boolean and does not turn into a text or a
    // number.
    EXPECT_NE(dump.find("sheet A 7x5\n0,0 s 'name'\n0,1 s 'n'\n0,2 s 'flag'\n1,0 s 'Zo\xC3\xAB'\n"
                        "1,1 n 3.0\n1,2 b True\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(
        dump.find("6,4 n 2.25\nsheet Data 1x1\n0,0 s 'fresh'\nsheet Hidden 1x1\n0,0 s 'secret'"),
        std::string::npos)
        << dump;
    // The dump shows cells only, so whether the sheet is still hidden has to be asked of openpyxl
    // separately.
    EXPECT_EQ(RunPython("import sys, openpyxl\nprint(openpyxl.load_workbook(sys.argv[1])['Hidden']"
                        ".sheet_state)",
                        {path}),
              "hidden\n");
}

// Rows read in streaming mode leave memory as they come; what is saved is the same workbook
// as after a read that keeps every cell.
TEST(Workbook, AStreamingReadSavesWhatAFullReadSaves) {
    std::string original = ScratchDir() + "original.xlsx";
    RunPython(R"PY(
import sys, openpyxl
wb = openpyxl.Workbook()
a = wb.active
a.title = 'A'
a.append(['name', 'n', 'flag'])
a.append(['Zo\u00eb', 3, True])
a['E7'] = 2.25
a['B9'] = '=1/0'
data = wb.create_sheet('Data')
for i in range(2000): data.append([f'r{i}', i, None, i / 8])
hidden = wb.create_sheet('Hidden')
hidden.sheet_state = 'hidden'
hidden['C3'] = 'secret'
wb.save(sys.argv[1])
)PY",
              {original});
    std::map<std::string, std::string> dumps;
    for (auto [name, rows] : {std::pair{"keep", TWorkbook::TReadRows::KeepInMemory},
                              {"stream", TWorkbook::TReadRows::Stream}}) {
        std::string path = ScratchDir() + name + ".xlsx";
        // Write replaces the file it read, so each way of reading gets a fresh copy of the
        // original.
        WriteFile(path, ReadFile(original));
        TWorkbook book(TWorkbookFormat::Xlsx);
        book.SetFileName(path);
        book.Read(rows);
        TWorksheet& data = book.Sheet(book.FindSheet("Data"));
        // The bounds are known after streaming as well, although the rows themselves are gone.
        // Appending relies on that.
        EXPECT_EQ(data.LastRow(), 1999) << name;
        EXPECT_EQ(data.LastColumn(), 3) << name;
        if (rows == TWorkbook::TReadRows::Stream) ExpectThrows([&] { data.Cell(0, 0); });
        // Row 2000 follows the last row read, 1999, so it fits both ways of reading.
        data.SetText(0, 2000, "appended");
        book.Write();
        dumps[name] = Dump(path);
    }
    EXPECT_EQ(dumps["stream"], dumps["keep"]);
    // The last row has 1999 / 8 = 249.875 in column 3. This check makes sure that the two equal
    // dumps really hold the old rows and the new one.
    EXPECT_NE(dumps["stream"].find("1999,3 n 249.875\n2000,0 s 'appended'\n"), std::string::npos);
}

// A sheet this program wrote streams into the saved workbook as it is, without being read
// cell by cell; a sheet written otherwise, even a little, is read cell by cell. Either way the
// saved sheet is the one a read that keeps every cell saves.
TEST(Workbook, OwnSheetsStreamAsTheyAreAndEveryOtherIsReadCellByCell) {
    // Returns the raw XML of the first sheet, so the comparisons below are of text and not only of
    // cell values.
    auto firstSheetPart = [](const std::string& path) {
        return RunPython(
            "import sys, zipfile\n"
            "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml')"
            ".decode('utf-8'))",
            {path});
    };
    std::string own = ScratchDir() + "own.xlsx";
    {
        TWorkbook book(TWorkbookFormat::Xlsx);
        book.SetFileName(own);
        TWorksheet& sheet = book.InsertSheet(0, "S");
        // Spaces and tabs at the ends, line breaks, markup characters, an empty text and a lone
        // "\r" each need care in XML: a parser would turn an unescaped "\r" into "\n".
        const char* texts[] = {" lead",      "trail\t", "a\r\nb", "<&>\"", "tab\tin",
                               "Zo\xC3\xAB", "",        "\r",     "x_y"};
        int column = 0;
        for (const char* text : texts) sheet.SetText(column++, 0, text);
        // Zero with and without sign, small and large exponents, and 2^53 + 1, which a double
        // cannot hold and rounds to 9007199254740992.
        double numbers[] = {0, -0.0, 1e-05, 0.0001, 123.456, 1e300, 9007199254740993.0, -2.5e-300};
        column = 0;
        // The column grows before it is used, so the eight numbers go to columns 2, 4 and so on up
        // to 16. Rows 1 and 2 stay without cells.
        for (double number : numbers) sheet.SetNumber(column += 2, 3, number);
        // Index 16383 is column XFD, the last one of an XLSX sheet.
        sheet.SetText(16383, 4, "last column");
        // The column changes from row to row: 3999 % 7 is 2, so the last row has its single
        // number, 499.875, in column 2.
        for (int r = 5; r < 4000; ++r) sheet.SetNumber(r % 7, r, r / 8.0);
        book.Write();
    }
    // Sheet parts in other spellings of the same cells, as other writers make them.
    const std::pair<const char*, const char*> others[] = {
        {"", ""},
        {"<t xml:space=\"preserve\">trail\t</t>", "<t>trail\t</t>"},
        {"<v>0.0001</v>", "<v>1e-4</v>"},
        {"<t>&lt;&amp;&gt;\"</t>", "<t>&lt;&amp;>&quot;</t>"},
        {"<t>x_y</t>", "<t>x_x0041_y</t>"},
        // What this program writes for a control character and for a literal _xHHHH_ is read
        // cell by cell as well.
        {"<t>tab\tin</t>", "<t>_x0001_tab_x005F_x0041_\tin</t>"},
        {"<sheetData>", "<dimension ref=\"A1\"/><sheetData>"},
        {"<row r=\"6\">", "<row r=\"6\" spans=\"1:7\">"},
        {"</sheetData>", "<row r=\"3001\"></row></sheetData>"},
    };
    std::map<std::string, std::string> sheets;
    // In each pair the first text is replaced once by the second in the sheet's XML. The empty
    // pair leaves the sheet as this program wrote it.
    for (const auto& [from, to] : others) {
        SCOPED_TRACE(from);
        std::string source = ScratchDir() + "source.xlsx";
        // The assert in the script stops the test when the text to be replaced is not there.
        // Otherwise a change in how the writer spells a cell would leave the sheet unaltered
        // without notice.
        RunPython(R"PY(
import sys, zipfile
src, dst, old, new = sys.argv[1:5]
with zipfile.ZipFile(src) as a, zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as b:
    for item in a.infolist():
        data = a.read(item)
        if item.filename == 'xl/worksheets/sheet1.xml' and old:
            text = data.decode('utf-8')
            assert old in text, old
            data = text.replace(old, new, 1).encode('utf-8')
        b.writestr(item, data)
)PY",
                  {own, source, from, to});
        for (auto [name, rows] : {std::pair{"keep", TWorkbook::TReadRows::KeepInMemory},
                                  {"stream", TWorkbook::TReadRows::Stream}}) {
            std::string path = ScratchDir() + name + ".xlsx";
            WriteFile(path, ReadFile(source));
            TWorkbook book(TWorkbookFormat::Xlsx);
            book.SetFileName(path);
            book.Read(rows);
            TWorksheet& sheet = book.Sheet(0);
            // The bounds have to come from the cells: one variant claims a dimension of just A1,
            // another adds an empty row 3001 behind the last row, and neither may change them.
            ASSERT_EQ(sheet.LastRow(), 3999) << name;
            ASSERT_EQ(sheet.LastColumn(), 16383) << name;
            // Read cell by cell, the last row is still in memory; streamed as it is, it is not.
            bool copied = rows == TWorkbook::TReadRows::Stream && *from == '\0';
            if (copied)
                ExpectThrows([&] { sheet.Cell(3999 % 7, 3999); });
            else
                EXPECT_EQ(sheet.Cell(3999 % 7, 3999).Number, 3999 / 8.0) << name;
            // Index 4000 is row 4001 in the file, so the cell searched for below is B4001.
            sheet.SetText(1, 4000, "appended");
            book.Write();
            sheets[name] = firstSheetPart(path);
        }
        EXPECT_EQ(sheets["stream"], sheets["keep"]);
        // Two equal sheets could both lack the new row, so it is looked for as well.
        EXPECT_NE(sheets["stream"].find("<c r=\"B4001\" t=\"inlineStr\"><is><t>appended</t>"),
                  std::string::npos);
    }
    // The sheet this program wrote came back byte for byte, the appended row before its end.
    std::string written = firstSheetPart(own);
    // After the loop the map holds the result of the last pair, the one with the added empty row.
    // It equals the first file up to the closing tag, so that row element is not carried over.
    EXPECT_EQ(sheets["stream"].substr(0, written.rfind("</sheetData>")),
              written.substr(0, written.rfind("</sheetData>")));
}

TEST(Workbook, ReadsAndExtendsAWorkbookWrittenByXlwt) {
    // print ends its output with a line break, which is why the comparison includes it. The skip
    // returns from the test before the script that needs xlwt.
    if (RunPython("import importlib.util\nprint(importlib.util.find_spec('xlwt') is not None)",
                  {}) != "True\n")
        GTEST_SKIP() << "python3-xlwt is not installed";
    std::string path = ScratchDir() + "xlwt.xls";
    // xlwt writes integers as RK and MULRK records, texts through the shared string table.
    RunPython(R"PY(
import sys, xlwt
wb = xlwt.Workbook(encoding='utf-8')
a = wb.add_sheet('First')
for r in range(300):
    a.write(r, 0, r)
    a.write(r, 1, r * 1.5)
    a.write(r, 2, f'text {r % 7}')
    a.write(r, 3, r * 100)
a.write(0, 5, 'Ελληνικά')
a.write(1, 5, True)
a.write(2, 5, -0.01)
b = wb.add_sheet('Second')
b.write(0, 0, 'keep me')
wb.save(sys.argv[1])
)PY",
              {path});
    TWorkbook book(TWorkbookFormat::Xls);
    book.SetFileName(path);
    book.Read();
    ASSERT_EQ(book.SheetNames(), (std::vector<std::string>{"First", "Second"}));
    TWorksheet& first = book.Sheet(0);
    EXPECT_EQ(first.LastRow(), 299);
    // Column 5 is used only in the first three rows and still sets the bound for the whole sheet.
    EXPECT_EQ(first.LastColumn(), 5);
    EXPECT_EQ(first.Cell(0, 299), (TCellValue{TCellType::Number, 299, ""}));
    // Row 299 shows the different kinds of stored numbers: 299 * 1.5 = 448.5 is no integer, and
    // 299 * 100 = 29900 is one.
    EXPECT_EQ(first.Cell(1, 299).Number, 448.5);
    EXPECT_EQ(first.Cell(3, 299).Number, 29900);
    // 13 % 7 is 6. The seven texts repeat over 300 rows, so each comes from a shared entry.
    EXPECT_EQ(first.CellText(2, 13), "text 6");
    EXPECT_EQ(first.CellText(5, 0),
              "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC");
    // The boolean keeps its own type and is not read as the number 1.
    EXPECT_EQ(first.Cell(5, 1).Type, TCellType::Boolean);
    EXPECT_EQ(first.Cell(5, 2).Number, -0.01);

    // Row 300 follows the last row read. The insertion at 1 then goes between the two old sheets.
    first.SetText(0, 300, "after");
    book.InsertSheet(1, "Middle").SetNumber(0, 0, 7);
    book.Write();
    // The shortened dump shows rows 0 and 300 of "First", so one search covers the old start, the
    // new end and the order of all three sheets.
    std::string dump = Dump(path, "ends");
    EXPECT_NE(dump.find("sheet First 301x6\n0,0 n 0.0\n0,1 n 0.0\n0,2 s 'text 0'\n0,3 n 0.0\n"
                        "0,5 s '\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC'\n"
                        "300,0 s 'after'\nsheet Middle 1x1\n0,0 n 7.0\nsheet Second 1x1\n"
                        "0,0 s 'keep me'\n"),
              std::string::npos)
        << dump;
}

TEST(Workbook, BadFilesGiveAClearErrorNamingTheFile) {
    std::string dir = ScratchDir();
    // A valid workbook of each format to damage.
    for (auto format : {TWorkbookFormat::Xls, TWorkbookFormat::Xlsx}) {
        TWorkbook book(format);
        book.SetFileName(dir + "good" + Ext(format));
        TWorksheet& sheet = book.InsertSheet(0, "S");
        for (int r = 0; r < 200; ++r) sheet.SetText(0, r, "value " + std::to_string(r));
        book.Write();
    }
    // Both files are read whole, so the damaged variants can be cut from their bytes.
    std::string xls = ReadFile(dir + "good.xls"), xlsx = ReadFile(dir + "good.xlsx");
    // These two are real zip archives: one has no workbook in it, in the other the workbook's XML
    // breaks off inside a tag.
    RunPython(R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('hello.txt', 'not a workbook')
with zipfile.ZipFile(sys.argv[2], 'w') as z:
    z.writestr('xl/workbook.xml', '<workbook><sheets><sheet name="S" r:id="rId1"')
)PY",
              {dir + "plainzip.xlsx", dir + "badxml.xlsx"});
    struct TCase {
        // The last field is a part of the message that must appear. Empty bytes mean that the
        // script above has already made the file.
        std::string name, bytes, says;
    };
    // Each case gets to a different depth: no known format at all, a right start followed by
    // rubbish, half a file, only the first 512 bytes, and archives with wrong contents.
    std::vector<TCase> cases = {
        {"text.xlsx", "id;name\n1;x\n", "not an Excel workbook"},
        {"empty.xls", "", "not an Excel workbook"},
        {"corrupt.xlsx", xlsx.substr(0, 200) + std::string(300, 'z'), "not a valid XLSX workbook"},
        {"truncated.xls", xls.substr(0, xls.size() / 2), "not a valid XLS workbook"},
        {"header-only.xls", xls.substr(0, 512), "not a valid XLS workbook"},
        {"plainzip.xlsx", "", "no workbook part"},
        {"badxml.xlsx", "", "not well-formed XML"},
    };
    for (const auto& c : cases) {
        // "empty.xls" is the exception among the cases without bytes: it really has to be written
        // as a file of length 0.
        if (!c.bytes.empty() || c.name == "empty.xls") WriteFile(dir + c.name, c.bytes);
        // The book is made as Xlsx for the XLS files too, yet their messages speak of an XLS
        // workbook, so the message does not follow the format given here.
        TWorkbook book(TWorkbookFormat::Xlsx);
        book.SetFileName(dir + c.name);
        std::string message = ExpectThrows([&] { book.Read(); });
        EXPECT_NE(message.find("\"" + dir + c.name + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
        // A failed Read must leave the book without sheets, not with those it had found so far.
        EXPECT_EQ(book.SheetCount(), 0);
    }
    TWorkbook missing(TWorkbookFormat::Xls);
    missing.SetFileName(dir + "missing.xls");
    EXPECT_NE(ExpectThrows([&] { missing.Read(); }).find("cannot be read"), std::string::npos);
}

TEST(Workbook, DamagedBytesNeverCrashTheReaders) {
    // Random damage to real files: every outcome is a workbook or an EWorkbookError.
    std::string dir = ScratchDir();
    // A fixed seed gives the same damage in each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    for (auto format : {TWorkbookFormat::Xls, TWorkbookFormat::Xlsx}) {
        std::string path = dir + "seed" + Ext(format);
        {
            TWorkbook book(format);
            book.SetFileName(path);
            TWorksheet& sheet = book.InsertSheet(0, "S");
            for (int r = 0; r < 50; ++r) {
                // r % 9 gives nine texts for 50 rows, so cells share texts and damage to one can
                // reach several.
                sheet.SetText(0, r, "t" + std::to_string(r % 9));
                sheet.SetNumber(1, r, r);
            }
            book.InsertSheet(1, "T").SetText(0, 0, "x");
            book.Write();
        }
        std::string original = ReadFile(path);
        int readable = 0;
        for (int round = 0; round < 300; ++round) {
            std::string bytes = original;
            // One to eight bytes are replaced in each round. A replacement may happen to equal the
            // old byte, so a round can also leave the file as it was.
            int flips = 1 + static_cast<int>(random() % 8);
            for (int k = 0; k < flips; ++k) {
                // The XLSX signature stays intact so the zip and XML readers get the damage.
                size_t at = 4 + random() % (bytes.size() - 4);
                bytes[at] = static_cast<char>(random());
            }
            // Each fifth round also cuts the file, to between 8 bytes and one less than its full
            // length.
            if (round % 5 == 0) bytes.resize(8 + random() % (bytes.size() - 8));
            std::string damaged = dir + "damaged" + Ext(format);
            // Read as a whole, and as rows that stream on into the workbook saved again.
            for (auto rows : {TWorkbook::TReadRows::KeepInMemory, TWorkbook::TReadRows::Stream}) {
                // The streaming pass may save over the damaged file, so each pass writes the bytes
                // anew.
                WriteFile(damaged, bytes);
                TWorkbook book(format);
                book.SetFileName(damaged);
                try {
                    book.Read(rows);
                    // Streamed rows are passed on when the book is saved, so Write belongs to the
                    // test: damage found only there must also end in an EWorkbookError that names
                    // the file.
                    if (rows == TWorkbook::TReadRows::Stream)
                        book.Write();
                    else
                        ++readable;
                } catch (const EWorkbookError& e) {
                    EXPECT_NE(std::string(e.what()).find(damaged), std::string::npos) << e.what();
                }
            }
        }
        // At least one round must have been refused. If all 300 were readable, the damage would
        // not have reached the readers.
        EXPECT_LT(readable, 300);
    }
}

TEST_P(WorkbookFormats, ListingTheSheetsGivesWorkbookOrderAndLeavesEveryCellUnread) {
    std::string path = ScratchDir() + "listed" + Ext(GetParam());
    {
        TWorkbook book(GetParam());
        book.SetFileName(path);
        for (const char* name : {"Summary", "Data", "Annex"}) {
            TWorksheet& sheet = book.InsertSheet(book.SheetCount(), name);
            sheet.SetText(0, 0, name);
            // Row 9 is filled so that a reader that did look at the cells would give 9 as the last
            // row.
            sheet.SetNumber(2, 9, 1);
        }
        book.Write();
    }
    TWorkbook book(GetParam());
    book.SetFileName(path);
    book.Read(TWorkbook::TReadRows::SheetsOnly);
    EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"Summary", "Data", "Annex"}));
    // -1 is the value of a sheet without cells. Here it shows that none was read, as the file has
    // some in each sheet.
    for (int i = 0; i < book.SheetCount(); ++i) EXPECT_EQ(book.Sheet(i).LastRow(), -1);
}

TEST(Workbook, ListingTheSheetsOfA200000RowXlsxNeverOpensItsSheetParts) {
    std::string path = ScratchDir() + "big.xlsx";
    {
        TWorkbook book(TWorkbookFormat::Xlsx);
        book.SetFileName(path);
        TWorksheet& sheet = book.InsertSheet(0, "Orders");
        for (int row = 0; row < 200000; ++row) sheet.SetNumber(0, row, row);
        book.InsertSheet(1, "Data");
        book.Write();
    }
    // The sheet parts are made unreadable: a listing that parsed any cell would now fail.
    RunPython(R"PY(
import sys, zipfile, shutil
src, dst = sys.argv[1], sys.argv[1] + ".tmp"
with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, "w") as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        if item.filename.startswith("xl/worksheets/sheet"):
            data = b"<not a sheet"
        zout.writestr(item, data)
shutil.move(dst, src)
)PY",
              {path});
    // The full read has to fail first. It proves that the damage takes effect, without which the
    // listing below would show nothing.
    TWorkbook full(TWorkbookFormat::Xlsx);
    full.SetFileName(path);
    ExpectThrows([&] { full.Read(); });

    TWorkbook listed(TWorkbookFormat::Xlsx);
    listed.SetFileName(path);
    listed.Read(TWorkbook::TReadRows::SheetsOnly);
    EXPECT_EQ(listed.SheetNames(), (std::vector<std::string>{"Orders", "Data"}));
    // The names come from the workbook part, which the script left alone, and the 200000 rows of
    // "Orders" remain unknown.
    EXPECT_EQ(listed.Sheet(0).LastRow(), -1);
}

// The report looks as openpyxl sees them: date and time formats, a bold header, the frozen
// first row, the filter over every row and the measured widths. The widths measure only the
// rows up to the sample's end, so those rows wait in memory and the rest stream.
TEST(Workbook, ReportLooksReachAnIndependentReader) {
    std::string path = ScratchDir() + "looks.xlsx";
    TWorkbook book(TWorkbookFormat::Xlsx);
    book.SetFileName(path);
    TWorksheet& sheet = book.InsertSheet(0, "S");
    sheet.SetFreezeTopRow(true);
    sheet.SetAutoFilter(true);
    sheet.FitColumnWidths(3, 2, 12);
    sheet.SetText(0, 0, "when", TCellStyle::Header);
    sheet.SetText(1, 0, "flag", TCellStyle::Header);
    sheet.SetText(2, 0, "text", TCellStyle::Header);
    sheet.SetNumber(0, 1, 45332, TCellStyle::Date);                       // 2024-02-10
    sheet.SetNumber(0, 2, 45332.5, TCellStyle::DateTime);                 // 12:00
    sheet.SetNumber(0, 3, 0.25 + 0.5 / 86400, TCellStyle::TimeFraction);  // 06:00:00.5
    sheet.SetBoolean(1, 1, true);
    sheet.SetText(2, 3, "wider than twelve");
    // The sample rows are still in memory until a row past them; then they go out, and a
    // head change is refused.
    EXPECT_EQ(sheet.Cell(0, 1).Style, TCellStyle::Date);
    sheet.SetText(2, 4, "not measured at all, though the longest");
    ExpectThrows([&] { sheet.Cell(0, 1); });
    for (int r = 5; r < 3000; ++r) sheet.SetNumber(0, r, r);
    ExpectThrows([&] { sheet.SetFreezeTopRow(false); });
    ExpectThrows([&] { sheet.FitColumnWidths(10, 0, 60); });
    book.Write();
    const char* script = R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['S']
print(ws.freeze_panes, ws.auto_filter.ref, [ws.column_dimensions[c].width for c in 'ABC'])
print([c.font.b for c in ws[1]], [c.font.b for c in ws[2]])
for ref in ('A2', 'A3', 'A4', 'B2'):
    c = ws[ref]
    print(ref, repr(c.value), c.is_date, c.number_format)
)PY";
    EXPECT_EQ(RunPython(script, {path}),
              "A2 A1:C3000 [12.0, 6.0, 12.0]\n"
              "[True, True, True] [False, False, False]\n"
              "A2 datetime.datetime(2024, 2, 10, 0, 0) True yyyy-mm-dd\n"
              "A3 datetime.datetime(2024, 2, 10, 12, 0) True yyyy-mm-dd hh:mm:ss\n"
              "A4 datetime.time(6, 0, 0, 500000) True hh:mm:ss.000\n"
              "B2 True False General\n");
}

// Date and time cells hold the serial number std::to_chars spells for their double, whether
// it is a whole day (the round ones among them have a shorter exponent form: 100000 is
// "1e+05"), a time stamp with a fraction (to the microsecond, the millisecond, the second, a
// short binary fraction, the doubles beside them, across the powers of two) or a time of day
// (below 0.001 of a day, "5e-04").
TEST(Workbook, DateAndTimeSerialsAreSpelledAsTheStandardLibrarySpellsThem) {
    std::vector<double> values;
    for (int day = 61; day <= 2958465; day += day < 200000 ? 1 : 97) values.push_back(day);
    for (double round : {1e6, 2e6, 1.1e6, 2.5e6}) values.push_back(round);
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i) {
        int64_t day = 61 + static_cast<int64_t>(random() % 2958405);
        int64_t micros = static_cast<int64_t>(random() % 86400000000ULL);
        double stamp = static_cast<double>(day) + static_cast<double>(micros) / 86400e6;
        values.push_back(stamp);
        values.push_back(std::nextafter(stamp, 0.0));
        values.push_back(std::nextafter(stamp, 1e7));
        values.push_back(static_cast<double>(day) + static_cast<double>(micros / 1000) / 86400e3);
        values.push_back(static_cast<double>(day) +
                         static_cast<double>(micros / 1000000) / 86400.0);
        values.push_back(static_cast<double>(day) + static_cast<double>(i % 64) / 64);
        values.push_back(static_cast<double>(micros) / 86400e6);
    }
    for (int power = 6; power <= 22; ++power)
        for (double step : {-1.0, 0.0, 1.0})
            values.push_back(std::nextafter(std::ldexp(1.0, power), std::ldexp(1.0, power) + step));
    for (int micros = 0; micros < 100000000; micros += 43200) values.push_back(micros / 86400e6);
    std::string path = ScratchDir() + "serials.xlsx";
    std::string expected;
    {
        TWorkbook book(TWorkbookFormat::Xlsx);
        book.SetFileName(path);
        TWorksheet& sheet = book.InsertSheet(0, "S");
        const TCellStyle styles[] = {TCellStyle::Date, TCellStyle::DateTimeFraction,
                                     TCellStyle::TimeFraction};
        for (size_t i = 0; i < values.size(); ++i) {
            sheet.SetNumber(0, static_cast<int>(i), values[i], styles[i % 3]);
            char text[32];
            expected.append(text, std::to_chars(text, text + sizeof text, values[i]).ptr);
            expected += '\n';
        }
        book.Write();
    }
    std::string expectedPath = ScratchDir() + "serials.txt";
    WriteFile(expectedPath, expected);
    EXPECT_EQ(RunPython(R"PY(
import re, sys, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode()
written = re.findall(r'<v>([^<]*)</v>', xml)
expected = open(sys.argv[2]).read().split()
print(len(written) == len(expected), [(w, e) for w, e in zip(written, expected) if w != e][:5])
print('1e+05' in written, '5e-04' in written)
)PY",
                        {path, expectedPath}),
              "True []\nTrue True\n");
}

// Rows that come in order go out while their widths are measured, and the workbook is the one
// the rows held as cells give, part for part: sheets whose samples end with a later row, with
// FinishRows (and take rows afterwards) and with the save, two sheets measured at once, a row
// discarded and written again. Only the rows before the one being written are refused then.
TEST(Workbook, RowsInOrderWriteTheWorkbookTheHeldCellsWrite) {
    std::map<bool, std::string> paths;
    for (bool inOrder : {false, true}) {
        SCOPED_TRACE(inOrder);
        std::string path = ScratchDir() + (inOrder ? "in-order.xlsx" : "held.xlsx");
        paths[inOrder] = path;
        TWorkbook book(TWorkbookFormat::Xlsx);
        book.SetFileName(path);
        book.SetRowsInOrder(inOrder);
        TWorksheet& a = book.InsertSheet(0, "A");
        TWorksheet& b = book.InsertSheet(1, "B");
        TWorksheet& c = book.InsertSheet(2, "C");
        for (TWorksheet* sheet : {&a, &b, &c}) {
            sheet->SetFreezeTopRow(true);
            sheet->SetAutoFilter(true);
            sheet->FitColumnWidths(sheet == &a ? 5 : 100, 2, 30);
            sheet->SetText(0, 0, "when", TCellStyle::Header);
            sheet->SetText(1, 0, "what", TCellStyle::Header);
        }
        auto row = [](TWorksheet& sheet, int r) {
            sheet.SetNumber(0, r, 45000 + r + 0.25 * (r % 2),
                            r % 2 ? TCellStyle::DateTime : TCellStyle::Date);
            if (r % 3) sheet.SetText(1, r, std::string(r, 'x') + " <&> _x0041_ \x01");
            if (r % 4 == 0) sheet.SetBoolean(3, r, r % 8 == 0);
        };
        for (int r = 1; r <= 3; ++r) {
            row(a, r);
            row(c, r);
        }
        // The row being written may still change or go.
        a.SetText(2, 4, "gone");
        a.DiscardRow(4);
        a.SetNumber(2, 4, 7);
        a.ClearCell(2, 4);
        for (int r = 4; r <= 40; ++r) row(a, r);
        row(b, 1);
        row(b, 2);
        b.FinishRows();
        row(b, 3);
        for (int r = 4; r <= 60; ++r) row(c, r);
        if (inOrder) {
            ExpectThrows([&] { c.Cell(0, 59); });
            ExpectThrows([&] { c.SetNumber(5, 59, 1); });
            ExpectThrows([&] { c.DiscardRow(59); });
            EXPECT_EQ(c.Cell(0, 60).Style, TCellStyle::Date);
        } else {
            EXPECT_EQ(c.Cell(0, 59).Style, TCellStyle::DateTime);
        }
        book.Write();
    }
    EXPECT_EQ(RunPython(R"PY(
import sys, zipfile
held, in_order = (zipfile.ZipFile(p) for p in sys.argv[1:])
print(held.namelist() == in_order.namelist(),
      [n for n in held.namelist() if held.read(n) != in_order.read(n)])
print(held.read('xl/worksheets/sheet3.xml').decode().count('<col '))
)PY",
                        {paths[false], paths[true]}),
              "True []\n4\n");
}

// A workbook this program saved with its looks keeps them through a streaming read and a
// save: the rows stream through as they are, styles and all, the head keeps the frozen row
// and the widths, and the filter grows over the appended rows. A style table of another
// writer is not this program's: its cells are read cell by cell and lose their formats.
TEST(Workbook, LooksSurviveAppendingAndForeignStylesAreDropped) {
    std::string path = ScratchDir() + "kept.xlsx";
    {
        TWorkbook book(TWorkbookFormat::Xlsx);
        book.SetFileName(path);
        TWorksheet& sheet = book.InsertSheet(0, "S");
        sheet.SetFreezeTopRow(true);
        sheet.SetAutoFilter(true);
        sheet.FitColumnWidths(100, 2, 60);
        sheet.SetText(0, 0, "d", TCellStyle::Header);
        for (int r = 1; r < 50; ++r) sheet.SetNumber(0, r, 45000 + r, TCellStyle::Date);
        book.Write();
    }
    TWorkbook book(TWorkbookFormat::Xlsx);
    book.SetFileName(path);
    book.Read(TWorkbook::TReadRows::Stream);
    EXPECT_TRUE(book.HasReportStyles());
    TWorksheet& sheet = book.Sheet(0);
    TSheetLayout expected{true, true, {12}};
    EXPECT_EQ(sheet.Layout(), expected);
    // The rows were copied as they were, not read cell by cell.
    ExpectThrows([&] { sheet.Cell(0, 49); });
    sheet.SetNumber(0, 50, 46000, TCellStyle::Date);
    book.Write();
    const char* script = R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['S']
print(ws.freeze_panes, ws.auto_filter.ref, ws.column_dimensions['A'].width, ws['A1'].font.b)
print(ws['A2'].value, ws['A51'].value, ws['A51'].number_format)
)PY";
    EXPECT_EQ(RunPython(script, {path}),
              "A2 A1:A51 12.0 True\n2023-03-16 00:00:00 2025-12-09 00:00:00 yyyy-mm-dd\n");

    // The same workbook with another style table.
    std::string foreign = ScratchDir() + "foreign.xlsx";
    RunPython(R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as a, zipfile.ZipFile(sys.argv[2], 'w') as b:
    for item in a.infolist():
        data = a.read(item)
        if item.filename == 'xl/styles.xml':
            data = data.replace(b'yyyy-mm-dd"', b'dd.mm.yyyy"')
        b.writestr(item, data)
)PY",
              {path, foreign});
    TWorkbook other(TWorkbookFormat::Xlsx);
    other.SetFileName(foreign);
    other.Read(TWorkbook::TReadRows::KeepInMemory);
    EXPECT_FALSE(other.HasReportStyles());
    EXPECT_EQ(other.Sheet(0).Cell(0, 1), (TCellValue{TCellType::Number, 45001, ""}));
    EXPECT_EQ(other.Sheet(0).Layout(), TSheetLayout{});
}

// Sheets of many deflate blocks, written in turns: a sheet left for another ends its blocks
// and lets go of its buffers, and one taken up again goes on in the same part. Python's zip
// module checks every part's checksum, openpyxl reads every row; at the default level and at
// the highest.
TEST(Workbook, XlsxSheetsWrittenInTurnsComeBackWholeAtAnyLevel) {
    for (int level : {0, 9}) {
        SCOPED_TRACE(level);
        std::string path = ScratchDir() + "turns" + std::to_string(level) + ".xlsx";
        TWorkbook book(TWorkbookFormat::Xlsx);
        book.SetFileName(path);
        book.SetCompressionLevel(level);
        auto rows = [](TWorksheet& sheet, int from, int to) {
            for (int row = from; row < to; ++row) {
                sheet.SetNumber(0, row, row);
                sheet.SetText(1, row, "r" + std::to_string(row));
            }
        };
        TWorksheet& a = book.InsertSheet(0, "A");
        TWorksheet& b = book.InsertSheet(1, "B");
        TWorksheet& c = book.InsertSheet(2, "C");
        rows(a, 0, 40000);
        rows(b, 0, 10);
        // Finished sheets send their last rows out and still take more rows afterwards.
        b.FinishRows();
        a.FinishRows();
        rows(a, 40000, 60000);
        rows(c, 0, 1);
        book.Write();
        EXPECT_EQ(RunPython(R"PY(
import sys, zipfile, openpyxl
print("damaged:", zipfile.ZipFile(sys.argv[1]).testzip())
for ws in openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets:
    n = total = texts = 0
    for row in ws.iter_rows(values_only=True):
        n += 1
        total += int(row[0])
        texts += row[1] == "r%d" % int(row[0])
    print(ws.title, n, total, texts)
)PY",
                            {path}),
                  "damaged: None\nA 60000 1799970000 60000\nB 10 45 10\nC 1 0 1\n");
    }
    TWorkbook book(TWorkbookFormat::Xlsx);
    book.SetFileName(ScratchDir() + "level.xlsx");
    EXPECT_NE(ExpectThrows([&] {
                  book.SetCompressionLevel(10);
              }).find("compression level 10 is not one a workbook takes: use 1 to 9"),
              std::string::npos);
}

// A sheet left for another keeps no buffer of its own: two hundred more finished sheets cost
// their names and last rows, not the 256 KiB block each one gathered rows in. Counted as the
// bytes glibc's malloc has handed out; the sanitizers' own allocators are not counted there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZER_ALLOCATOR 1
#endif
#endif
TEST(Workbook, FinishedXlsxSheetsHoldNoBuffers) {
#ifdef SANITIZER_ALLOCATOR
    GTEST_SKIP() << "the sanitizers' allocators are not counted by mallinfo2";
#else
    TWorkbook book(TWorkbookFormat::Xlsx);
    book.SetFileName(ScratchDir() + "sheets.xlsx");
    auto sheets = [&](int count) {
        for (int i = 0; i < count; ++i) {
            TWorksheet& sheet =
                book.InsertSheet(book.SheetCount(), "S" + std::to_string(book.SheetCount()));
            for (int row = 0; row < 50; ++row) sheet.SetNumber(0, row, row);
        }
    };
    sheets(20);
    size_t before = mallinfo2().uordblks;
    sheets(200);
    size_t after = mallinfo2().uordblks;
    // Workers that start meanwhile make a deflate state of about 270 KiB each.
    EXPECT_LT(after, before + (4u << 20) + BackgroundWork::Cores() * (512u << 10))
        << "bytes in use before: " << before;
    book.Write();
#endif
}

// A sheet finished when the next one begins keeps neither its last row nor its deflater:
// thousands of small sheets cost a few hundred bytes each, where each one's last row of wide
// texts alone would cost over 2 KiB.
TEST(Workbook, FinishedXlsxSheetsKeepNoRows) {
#ifdef SANITIZER_ALLOCATOR
    GTEST_SKIP() << "the sanitizers' allocators are not counted by mallinfo2";
#else
    TWorkbook book(TWorkbookFormat::Xlsx);
    book.SetFileName(ScratchDir() + "finished.xlsx");
    const std::string text(100, 'x');
    auto sheets = [&](int count) {
        for (int i = 0; i < count; ++i) {
            TWorksheet& sheet =
                book.InsertSheet(book.SheetCount(), "S" + std::to_string(book.SheetCount()));
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 16; ++column) sheet.SetText(column, row, text);
            sheet.FinishRows();
        }
    };
    sheets(20);
    size_t before = mallinfo2().uordblks;
    constexpr int kSheets = 10000;
    sheets(kSheets);
    size_t after = mallinfo2().uordblks;
    // Workers that start meanwhile make a deflate state of about 270 KiB each.
    EXPECT_LT(after, before + kSheets * 600u + BackgroundWork::Cores() * (512u << 10))
        << "bytes in use before: " << before;
    book.Write();
    EXPECT_EQ(RunPython(R"PY(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
sheet = book.worksheets[-1]
print(len(book.worksheets), sheet.title, [len(set(r)) for r in sheet.iter_rows(values_only=True)])
)PY",
                        {book.FileName()}),
              "10020 S10019 [1, 1, 1]\n");
#endif
}
