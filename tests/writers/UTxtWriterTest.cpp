/*
 * Checks the delimited text writer by the exact bytes of its files, and the expansion of date
 * patterns in file names. A write sets the options and column names first, then calls BeforeWork,
 * then NewRecord, SetValue and Write for a row, and last AfterWork, which finishes the file.
 * WriteRows wraps that sequence for the format and encoding tests. Tests of backups, failures and
 * large output drive the writer themselves, because they need to step in between or look at the
 * folder afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/UTableStruct.h"
#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"
#include "support/UTestSupport.h"
#include "writers/UTxtWriter.h"

namespace {

struct TxtSetup {
    // Goes through SetDelimiterName: "TAB" and "WHITESPACE" stand for the characters, other text
    // is used as it is. The names are case sensitive, so "tab" is written as three letters.
    std::string delimiter = ",";
    // May be empty or longer than one character.
    std::string quote = "\"";
    bool header = false;
    // Puts a delimiter after the last field too, in the header as well as in the rows.
    bool trailing = false;
    // When false, columns of a number type stay bare, and the writer then needs a type for each
    // column.
    bool quotedNumber = true;
    // Turns CR LF into a blank and removes a lone LF, in the values that are quoted by type.
    bool replaceCRLF = true;
    std::string encoding = "UTF-8";
};

// Writes the rows through a fresh writer and answers the file's bytes.
std::string WriteRows(const TxtSetup& setup, const std::vector<std::string>& names,
                      const std::vector<std::vector<std::string>>& rows,
                      const TTableStruct* source = nullptr) {
    std::string file = TestSupport::ScratchDir() + "out.txt";
    TTxtWriter writer;
    writer.SetFileName(file);
    writer.SetEncoding(setup.encoding);
    writer.SetDelimiterName(setup.delimiter);
    writer.SetQuote(setup.quote);
    writer.SetHeader(setup.header);
    writer.SetTrailing(setup.trailing);
    writer.SetQuotedNumber(setup.quotedNumber);
    writer.SetReplaceCRLF(setup.replaceCRLF);
    // Has names but no types, which is enough as long as quotedNumber is true, because types are
    // not looked up then.
    TTableStruct fallback;
    fallback.FieldNames = names;
    writer.InitBySourceTableStruct(source ? *source : fallback);
    writer.BeforeWork();
    for (const auto& row : rows) {
        writer.NewRecord();
        for (size_t i = 0; i < row.size(); ++i) writer.SetValue(int32_t(i), row[i]);
        writer.Write();
    }
    // The file is read after this call, because a previous file can still stand under the output
    // name until AfterWork has succeeded.
    writer.AfterWork();
    return TestSupport::ReadFile(file);
}

TEST(TxtWriter, QuotingEscapingAndLineBreaks) {
    struct Case {
        const char* title;
        TxtSetup setup;
        std::string value;
        std::string expected;
    };
    // Doubling applies to the double quote character: with ' as the quote, O'Brien keeps its
    // single one. Without a quote the value is written unchanged.
    const Case cases[] = {
        {"double quotes doubled", {}, "He said \"hi\"", "\"He said \"\"hi\"\"\"\r\n"},
        {"other quote left alone", {.quote = "'"}, "O'Brien", "'O'Brien'\r\n"},
        {"CR LF becomes a blank", {}, "a\r\nb", "\"a b\"\r\n"},
        {"lone LF removed", {}, "a\nb", "\"ab\"\r\n"},
        {"line breaks kept", {.replaceCRLF = false}, "a\r\nb", "\"a\r\nb\"\r\n"},
        {"no quote", {.quote = ""}, "x\"y", "x\"y\r\n"},
        {"two-character quote", {.quote = "**"}, "v", "**v**\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(WriteRows(c.setup, {"c"}, {{c.value}}), c.expected);
    }
}

TEST(TxtWriter, HeaderDelimitersAndTrailing) {
    EXPECT_EQ(
        WriteRows({.delimiter = "TAB", .quote = "", .header = true}, {"a", "b"}, {{"1", "2"}}),
        "a\tb\r\n1\t2\r\n");
    // The trailing blank before each line end is the delimiter after the last field.
    EXPECT_EQ(WriteRows({.delimiter = "WHITESPACE", .header = true, .trailing = true}, {"a", "b"},
                        {{"1", "2"}}),
              "\"a\" \"b\" \r\n\"1\" \"2\" \r\n");
    // A quote in a column name is doubled as in a value, so the header stays one field each.
    EXPECT_EQ(WriteRows({.header = true}, {"last\"name", "b"}, {{"1", "2"}}),
              "\"last\"\"name\",\"b\"\r\n\"1\",\"2\"\r\n");
    // An empty delimiter is allowed and runs the fields together.
    EXPECT_EQ(WriteRows({.delimiter = "", .quote = ""}, {"a", "b"}, {{"1", "2"}}), "12\r\n");
    EXPECT_EQ(WriteRows({.delimiter = "tab", .quote = ""}, {"a", "b"}, {{"1", "2"}}), "1tab2\r\n");

    // Three destination columns fed by two source columns.
    std::string file = TestSupport::ScratchDir() + "three.csv";
    TTxtWriter writer;
    TTableStruct dest, source;
    dest.FieldNames = {"x", "y", "z"};
    source.FieldNames = {"a", "b"};
    writer.SetFileName(file);
    writer.SetEncoding("UTF-8");
    // Takes the text itself, unlike SetDelimiterName, which also knows names.
    writer.SetDelimiter(";");
    writer.SetHeader(true);
    // The destination gives the header and the number of fields written; the source decides which
    // indexes SetValue accepts.
    writer.InitByDestTableStruct(&dest);
    writer.InitBySourceTableStruct(source);
    writer.BeforeWork();
    writer.NewRecord();
    writer.SetValue(0, "1");
    writer.SetValue(1, "2");
    // The third field was never set and is written empty, which gives "1;2;".
    writer.Write();
    // The limit is the two source columns, although the destination has a third. The refused value
    // leaves no trace in the file.
    EXPECT_THROW(writer.SetValue(2, "3"), EVellmarError);  // no source column 2
    writer.AfterWork();
    EXPECT_EQ(TestSupport::ReadFile(file), "x;y;z\r\n1;2;\r\n");
}

// With the option off, Integer and Float stay bare, while FMTBcd is quoted like text. The bare
// Float value also keeps its line feed, although replaceCRLF is on.
TEST(TxtWriter, QuotedNumberOffLeavesNumberTypesBare) {
    TTableStruct source;
    source.FieldNames = {"n", "t", "f", "d"};
    source.FieldTypes = {{"n", TFieldType::Integer},
                         {"t", TFieldType::String},
                         {"f", TFieldType::FMTBcd},
                         {"d", TFieldType::Float}};
    TxtSetup setup{.quote = "'", .quotedNumber = false, .replaceCRLF = true};
    EXPECT_EQ(WriteRows(setup, {}, {{"12", "12", "1.5", "a\nb"}}, &source),
              "12,'12','1.5',a\nb\r\n");

    // A column without a type cannot be decided: every row fails.
    source.FieldTypes.erase("t");
    // An entry under another name does not stand in for the missing type of "t".
    source.FieldTypes[""] = TFieldType::String;
    try {
        WriteRows(setup, {}, {{"1", "x"}}, &source);
        // Reached when nothing was thrown; without it a silent success would pass the test.
        FAIL() << "no error";
    } catch (const EVellmarError& e) {
        EXPECT_STREQ(e.what(), "Item not found");
    }
    // Quoted numbers never look the type up.
    setup.quotedNumber = true;
    // The type of "t" is still missing, so success here shows that types are not consulted.
    EXPECT_EQ(WriteRows(setup, {}, {{"1", "x", "2", "3"}}, &source), "'1','x','2','3'\r\n");
}

TEST(TxtWriter, EncodingsAndByteOrderMarks) {
    struct Case {
        std::string encoding;
        std::string expected;
    };
    // "A", e acute, euro sign, a CJK character, and the line end.
    const std::string value = "A\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD";
    // The UTF-16 texts contain zero bytes, so their length is given: 2 for the mark, 8 for four
    // characters and 4 for the line end make 14.
    const Case cases[] = {
        {"UTF-8", value + "\r\n"},
        {"UTF-8 + BOM", "\xEF\xBB\xBF" + value + "\r\n"},
        // Common spellings, letter case aside.
        {"utf-8", value + "\r\n"},
        {"UTF8", value + "\r\n"},
        {"utf-8-sig", "\xEF\xBB\xBF" + value + "\r\n"},
        {"utf-16le", std::string("\xFF\xFE"
                                 "A\0\xE9\0\xAC\x20\x2D\x4E\r\0\n\0",
                                 14)},
        {"UTF-16BE", std::string("\xFE\xFF\0A\0\xE9\x20\xAC\x4E\x2D\0\r\0\n", 14)},
        {"Unicode", std::string("\xFF\xFE"
                                "A\0\xE9\0\xAC\x20\x2D\x4E\r\0\n\0",
                                14)},
        {"Unicode Big Endian", std::string("\xFE\xFF\0A\0\xE9\x20\xAC\x4E\x2D\0\r\0\n", 14)},
        {"", value + "\r\n"},  // a writer given no encoding writes UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        EXPECT_EQ(WriteRows({.quote = "", .encoding = c.encoding}, {"c"}, {{value}}), c.expected);
    }
    // ANSI holds e acute and the euro sign; a character it lacks refuses the row (the row loop
    // copies it into the bad-record file) rather than becoming "?".
    for (const char* ansi : {"ANSI", "cp1252"}) {
        SCOPED_TRACE(ansi);
        // The first six bytes hold the three characters that Windows-1252 has; each becomes one
        // byte, the euro sign 0x80.
        EXPECT_EQ(WriteRows({.quote = "", .encoding = ansi}, {"c"}, {{value.substr(0, 6)}}),
                  "A\xE9\x80\r\n");
        // The message names the column, the number of lost characters and their code points, so a
        // user can find the value.
        EXPECT_EQ(TestSupport::MessageOf(
                      [&] { WriteRows({.quote = "", .encoding = ansi}, {"c"}, {{value}}); }),
                  "ANSI (Windows-1252) lacks characters of column \"c\" (1 character: U+4E2D): "
                  "the row is left out. The encodings UTF-8 and Unicode hold every character.");
    }
    // Any other name is refused before anything is written, naming the five.
    for (const char* unknown : {"My UTF-8 Variant", "latin1", "utf-32"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(TestSupport::MessageOf([&] {
                      WriteRows({.quote = "", .encoding = unknown}, {"c"}, {{value}});
                  }),
                  "Unknown encoding \"" + std::string(unknown) +
                      "\". Use one of: ANSI, UTF-8, UTF-8 + BOM, Unicode, Unicode Big Endian.");
    }
    // A character beyond the basic plane takes a surrogate pair.
    EXPECT_EQ(WriteRows({.quote = "", .encoding = "Unicode"}, {"c"}, {{"\xF0\x9F\x98\x80"}}),
              std::string("\xFF\xFE\x3D\xD8\x00\xDE\r\0\n\0", 10));
    // The mark does not wait for a first row: a file without rows still starts with it.
    EXPECT_EQ(WriteRows({.encoding = "UTF-8 + BOM"}, {"c"}, {}), "\xEF\xBB\xBF");
    EXPECT_EQ(WriteRows({.encoding = "UTF-8"}, {"c"}, {}), "");
}

TEST(TxtWriter, PreviousFileBecomesTheOnlyBackup) {
    std::string dir = TestSupport::ScratchDir();
    TestSupport::WriteFile(dir + "out.txt", "previous");
    TestSupport::WriteFile(dir + "out.txt.bak", "older");
    TTxtWriter writer;
    writer.SetEncoding("UTF-8");
    writer.SetFileName(dir + "out.txt");
    // No columns were set up, so the record has no fields and its Write gives a bare line end.
    writer.BeforeWork();
    writer.NewRecord();
    writer.Write();
    writer.AfterWork();
    EXPECT_EQ(TestSupport::ReadFile(dir + "out.txt"), "\r\n");
    // The older backup is replaced, so one earlier version is kept and not a growing series.
    EXPECT_EQ(TestSupport::ReadFile(dir + "out.txt.bak"), "previous");
}

TEST(TxtWriter, PreviousFileSurvivesWhenItCannotBeBackedUp) {
    std::string dir = TestSupport::ScratchDir();
    TestSupport::WriteFile(dir + "out.txt", "previous");
    // A folder with something in it stands where the backup should go, so a file cannot simply be
    // renamed over it.
    std::filesystem::create_directories(dir + "out.txt.bak/occupied");
    TTxtWriter writer;
    writer.SetFileName(dir + "out.txt");
    writer.BeforeWork();
    writer.NewRecord();
    writer.Write();
    try {
        // The backup is made at the end of the run, so the failure shows here and not in
        // BeforeWork.
        writer.AfterWork();
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("I/O error"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(dir + "out.txt.bak"), std::string::npos);
    }
    // The writer must let go of its file even when AfterWork throws.
    EXPECT_FALSE(writer.IsFileOpen());
    EXPECT_EQ(TestSupport::ReadFile(dir + "out.txt"), "previous");
    // Nothing of the run is left beside the output.
    std::vector<std::string> names;
    // Lists the folder, so a leftover of the unfinished output would show up under whatever name
    // it has.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // The order of a directory iterator is unspecified, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"out.txt", "out.txt.bak"}));
}

TEST(TxtWriter, FoldersAreCreatedAndLargeOutputIsComplete) {
    // The three nested folders are not created by the test; the writer has to make them.
    std::string file = TestSupport::ScratchDir() + "a/b/c/big.csv";
    TTxtWriter writer;
    writer.SetEncoding("UTF-8");
    writer.SetFileName(file);
    // Sets both name lists directly instead of through table structures; SetValue needs the source
    // list to accept index 0.
    writer.SetFieldNames({"n"});
    writer.SetSourceFieldNames({"n"});
    writer.BeforeWork();
    std::string expected;
    // Several blocks: every line arrives once and in order.
    for (int i = 0; i < 100000; ++i) {
        // The changing length moves the line ends against the block borders: 13 becomes "13" and
        // six x, 14 just "14".
        std::string value = std::to_string(i) + std::string(i % 7, 'x');
        writer.NewRecord();
        writer.SetValue(0, value);
        writer.Write();
        expected += value + "\r\n";
    }
    writer.AfterWork();
    // Guards the test itself: the 988885 bytes must span more than three blocks, or the borders
    // between blocks would go untested.
    EXPECT_GT(expected.size(), 3 * TFlatFileWriter::kBlockSize);
    std::string written = TestSupport::ReadFile(file);
    ASSERT_EQ(written.size(), expected.size());
    // Compared as a bool, so a mismatch does not print both texts of nearly a megabyte.
    EXPECT_TRUE(written == expected);
    EXPECT_EQ(writer.GetDesc(), "To File: " + file);
}

TEST(TxtWriter, WritingWithoutAnOpenFileFails) {
    TTxtWriter writer;
    writer.SetFileName(TestSupport::ScratchDir() + "never.txt");
    // BeforeWork is left out on purpose. Starting a record works without a file; the failure comes
    // with Write.
    writer.NewRecord();
    EXPECT_THROW(writer.Write(), EInOutError);
}

TEST(FileWriter, DatePatternsInFileNames) {
    // std::tm counts years from 1900 and months from 0, so tm_mon 2 is March and appears as "03".
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 7;
    when.tm_min = 8;
    when.tm_sec = 9;
    // Each pattern stands in its own pair of #, so in "##" the first closes one pattern and the
    // second opens the next.
    EXPECT_EQ(ExpandFileDatePatterns("data_#yyyy##mm##dd#.csv", when), "data_20240305.csv");
    // Letter case is ignored; mm is the month and mi the minute.
    EXPECT_EQ(ExpandFileDatePatterns("data_#YYYY#-#Mm#_#hh##MI##ss#.csv", when),
              "data_2024-03_070809.csv");
    // "#a#" is no known pattern and stays with its marks, "#yyyy#" becomes 2024, and the # left
    // without a partner is copied.
    EXPECT_EQ(ExpandFileDatePatterns("#a##yyyy#x#", when), "#a#2024x#");
    EXPECT_EQ(ExpandFileDatePatterns("plain.csv", when), "plain.csv");

    TTxtWriter writer;
    writer.SetFileName("/tmp/out_#yyyy#.txt");
    EXPECT_EQ(writer.GetFileName(), "/tmp/out_#yyyy#.txt");
    // The year comes from the clock, so the test checks the length and the absence of # instead of
    // a fixed name.
    EXPECT_EQ(writer.GetExpandedFileName().size(), std::string("/tmp/out_2024.txt").size());
    EXPECT_EQ(writer.GetExpandedFileName().find('#'), std::string::npos);
}

}  // namespace
