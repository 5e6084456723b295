/*
 * Checks what a table structure learns from sample rows: one reading finds date formats and
 * numeric columns, the other a field type for each column. Cells belong to the names in FieldNames
 * by position, so the names are set before a reading, and SetDBType comes first where the spelling
 * of the found formats matters. Formats found by sampling are replaced by the next sample, while
 * those set beforehand stay. The last test covers the choice of parser and the reset by Clear.
 */
#include <gtest/gtest.h>

#include "engine/UTableStruct.h"
#include "platform/UExceptions.h"

namespace {

// Asks a fresh parser for the expected spelling, so these tests do not break when the PostgreSQL
// spelling changes. It relies on the registration done in SetUp.
std::string PostgresSpelling(const std::string& format) {
    return CreateDateFormatParser("Postgres")->ToDBFormat(format);
}

class TableStruct : public ::testing::Test {
protected:
    // Runs before each test of the fixture; registering again is harmless.
    void SetUp() override { RegisterDateFormatParsers(); }
};

TEST_F(TableStruct, SamplesGiveDateFormatsAndNumericColumns) {
    TTableStruct table;
    table.SetDBType("Postgres");
    table.FieldNames = {"d", "serial", "month", "num", "text", "empty"};
    // This leftover name must be gone afterwards, which shows that the list is replaced and not
    // extended.
    table.NumericFields = {"stale"};
    // 45000 could be an Excel date and 202403 a year and month, yet both columns must count as
    // numbers. N/A is skipped as a missing value, so "num" stays numeric, while a single "x" rules
    // out "text". A column with nothing but blanks and n/a is not numeric.
    TSampleRows rows = {{"2024-03-05", "45000", "202403", "1.5", "12", ""},
                        {"2024-03-06", "45001", "202404", "N/A", "x", "n/a"},
                        {"2024-03-07", "45002", "202405", "-2e3", "7", ""}};
    table.ReadSourceSampleForToFile(rows);
    EXPECT_EQ(table.DateFormats.Items(),
              (std::vector<std::pair<std::string, std::string>>{{"d", PostgresSpelling("yyyy-mm-dd")}}));
    EXPECT_EQ(table.NumericFields, (std::vector<std::string>{"serial", "month", "num"}));

    table.ReadSourceSampleForFieldTypes(rows);
    EXPECT_EQ(table.FieldTypeLines(),
              (std::vector<std::string>{"d=ftDateTime", "serial=ftInteger", "month=ftInteger",
                                        "num=ftFloat", "text=ftString", "empty=ftString"}));
    // A fraction of a second turns the date into ftTimeStamp, and 256 characters are enough for
    // ftMemo. "+.5" is a number, but "inf" and "1 " with its trailing space are text.
    table.ReadSourceSampleForFieldTypes(
        {{"2024-03-05 10:00:00.123", std::string(256, 'x'), "1", "+.5", "inf", "1 "}});
    EXPECT_EQ(table.FieldTypeLines(),
              (std::vector<std::string>{"d=ftTimeStamp", "serial=ftMemo", "month=ftInteger",
                                        "num=ftFloat", "text=ftString", "empty=ftString"}));

    table.ReadSourceSampleForToFile({});  // no rows: nothing changes
    EXPECT_EQ(table.DateFormats.Count(), 1u);
}

// When field types are given, they decide which columns may receive a format. The "txt" cell looks
// like a date but is a Memo field, so it gets none, and neither does the Time column.
TEST_F(TableStruct, SamplesGiveFormatsOnlyToDateKindsAndKeepTheColumnMap) {
    TTableStruct table;
    table.SetDBType("Postgres");
    table.FieldNames = {"d", "t", "iv", "txt", "ts", "mapped", "plain"};
    // Entries made before the reading act as the column map. Neither may be overwritten, even
    // though their cells hold "x" and "7".
    table.DateFormats.SetValue("mapped", "yyyy-mm-dd");
    table.DateFormats.SetValue("plain", "Not A Date");
    const std::map<std::string, TFieldType> types = {
        {"d", TFieldType::Date},      {"t", TFieldType::Time},        {"iv", TFieldType::String},
        {"txt", TFieldType::Memo},    {"ts", TFieldType::DateTime},   {"mapped", TFieldType::Memo},
        {"plain", TFieldType::Integer}};
    table.ReadSourceSampleForToFile(
        {{"2024-03-05", "14:07:09", "00:10:00", "2024-03-05", "2024-03-05 14:07:09", "x", "7"}},
        types);
    EXPECT_EQ(table.DateFormats.Items(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"mapped", "yyyy-mm-dd"},
                  {"plain", "Not A Date"},
                  {"d", PostgresSpelling("yyyy-mm-dd")},
                  {"ts", PostgresSpelling("yyyy-mm-dd hh24:mi:ss")}}));
    // Lists the columns whose format came from the sample, which keeps them apart from the mapped
    // ones.
    EXPECT_EQ(table.SampledDateColumns, (std::vector<std::string>{"d", "ts"}));
    EXPECT_EQ(table.NumericFields, (std::vector<std::string>{"plain"}));
    // A later sample replaces what the earlier one found, never the column map.
    table.ReadSourceSampleForToFile({{"", "", "", "", "2024-03-05", "", ""}}, types);
    // The cell of "d" was blank this time, so its earlier format is gone, and "ts" now has a date
    // without a time.
    EXPECT_EQ(table.DateFormats.Items(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"mapped", "yyyy-mm-dd"},
                  {"plain", "Not A Date"},
                  {"ts", PostgresSpelling("yyyy-mm-dd")}}));
    EXPECT_EQ(table.SampledDateColumns, (std::vector<std::string>{"ts"}));
}

// A row must have a cell for each field name. Column "c" has index 2, but the last cell of a
// two-cell row is at 2 - 1 = 1, so both readings fail and name the column.
TEST_F(TableStruct, MoreColumnsThanSamplesFail) {
    TTableStruct table;
    table.FieldNames = {"a", "b", "c"};
    try {
        table.ReadSourceSampleForToFile({{"1", "2"}});
        FAIL() << "no error";
    } catch (const EVellmarError& e) {
        EXPECT_STREQ(e.what(),
                     "TTableStruct.ReadSourceSampleForToFile, FieldName: c FieldIndex: 2 >  Source "
                     "Column Count: 2 - 1");
    }
    try {
        table.ReadSourceSampleForFieldTypes({{"1", "2"}});
        FAIL() << "no error";
    } catch (const EVellmarError& e) {
        // rfind with position 0 tests for a prefix, so the rest of this message may change freely.
        EXPECT_EQ(std::string(e.what()).rfind(
                      "TTableStruct.ReadSourceSampleForFieldTypes, FieldName: c FieldIndex: 2", 0),
                  0u);
    }
}

TEST_F(TableStruct, KindChoosesTheParserAndClearResets) {
    TTableStruct table;
    table.SetDBType("Postgres");
    // Just the address is kept, to show that setting the same kind again does not build another
    // parser.
    TDateFormatParser* postgres = &table.DateFormatParser();
    table.SetDBType("Postgres");
    EXPECT_EQ(&table.DateFormatParser(), postgres);  // same kind: same parser
    EXPECT_EQ(ClassNameOf(typeid(table.DateFormatParser())), "TPostgresDateFormatParser");
    table.SetDBType("MySQL");
    EXPECT_EQ(ClassNameOf(typeid(table.DateFormatParser())), "TMysqlDateFormatParser");
    table.TableName = "t";
    table.Mode = "Upsert";
    table.DateFormats.SetValue("d", "yyyy");
    // Field names are compared without regard to case, so this replaces the value stored under
    // "d".
    table.DateFormats.SetValue("D", "mm");
    EXPECT_EQ(table.DateFormats.Value("d"), "mm");
    table.FieldTypes["d"] = TFieldType::Date;
    // Clear goes back to starting values, not simply to blanks: Mode returns to "Replace", and the
    // parser becomes the base class again.
    table.Clear();
    EXPECT_EQ(table.DBType(), "");
    EXPECT_EQ(table.Mode, "Replace");
    EXPECT_EQ(table.TableName, "");
    EXPECT_EQ(table.DateFormats.Count(), 0u);
    EXPECT_TRUE(table.FieldTypes.empty());
    EXPECT_EQ(ClassNameOf(typeid(table.DateFormatParser())), "TDateFormatParser");
}

}  // namespace
