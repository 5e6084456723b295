/*
 * Follows a date text through the parser: a format is detected or named, spelled for the database,
 * and then used to rewrite the value or to read it into a TDateTime. The Postgres tests check
 * spellings and rewritten values, the base class tests check detection on samples and parsing.
 * Regional settings decide how month names, day halves and decimal signs are read, so a settings
 * guard stands before the parser where they matter.
 */
#include <gtest/gtest.h>

#include "engine/UDateFormatParser.h"
#include "engine/UPostgresDateFormatParser.h"
#include "platform/UExceptions.h"
#include "support/URegionalSettingsGuard.h"

namespace {
TRegionalSettings GermanSettings() {
    TRegionalSettings settings;
    settings.DecimalSeparator = ",";
    settings.ShortMonthNames = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    settings.TimeAMString = "vorm.";
    settings.TimePMString = "nachm.";
    return settings;
}

// Opens the format caches for inspection.
class TPostgresProbe : public TPostgresDateFormatParser {
public:
    using TDateFormatParser::AmPmFormats;
    using TDateFormatParser::MonthNameFormats;
};

// english_ stands before parser_ because members are built in that order: the settings are in
// place when the parser is made, and the guard is destroyed after it.
class PostgresDateFormatParser : public ::testing::Test {
protected:
    TRegionalSettingsGuard english_;
    TPostgresDateFormatParser parser_;
};
}  // namespace

TEST_F(PostgresDateFormatParser, SpellsFormatsInPostgresSyntax) {
    struct Case {
        const char* format;
        const char* spelling;
    } cases[] = {
        {"yyyy-mm-dd hh24:mi:ss", "YYYY-MM-DD HH24:MI:SS"},
        {"dd mon yyyy", "DD MON YYYY"},
        {"yyyy-mm-dd hh24:mi:ss.f", "YYYY-MM-DD HH24:MI:SS.MS"},
        {"yyyy-mm-dd hh24:mi:ss.ffffff", "YYYY-MM-DD HH24:MI:SS.US"},
        {"Excel DateTime", "EXCEL DATETIME"},
        {"Excel Time", "EXCEL TIME"},
        {"yyyy-mm-ddThh24:mi:ss.fffTZR", R"(YYYY-MM-DD"T"HH24:MI:SS.MSTZR)"},
        {"Cannot Detect", "CANNOT DETECT"},
        {"CANNOT DETECT", "CANNOT DETECT"},  // the one text whose T letters stay unquoted
    };
    for (const auto& c : cases) EXPECT_EQ(parser_.ToDBFormat(c.format), c.spelling) << c.format;

    const auto& list = parser_.FormatList();
    // Six names falling onto two spellings lose four entries: 88 - 4 = 84, and the first line
    // makes 85.
    ASSERT_EQ(list.size(), 85u);  // "Auto Detect" and 84 spellings: six formats share two
    EXPECT_EQ(list.front(), "Auto Detect");
    EXPECT_EQ(list[1], "DD/MON/YYYY:HH24:MI:SS TZR");
    // The way back is ambiguous for a shared spelling: MS returns the name with three f, although
    // a single f is also spelled MS, and US returns the name with nine.
    EXPECT_EQ(parser_.FormatOfSpelling("YYYY-MM-DD HH24:MI:SS.MS"), "yyyy-mm-dd hh24:mi:ss.fff");
    EXPECT_EQ(parser_.FormatOfSpelling("yyyy-mm-dd hh24:mi:ss.us"),
              "yyyy-mm-dd hh24:mi:ss.fffffffff");
    EXPECT_EQ(parser_.FormatOfSpelling("NO SUCH FORMAT"), "");
}

// A function format leaves out the time zone with the blank before it, and an Excel name becomes
// the layout that FormatValue writes for such a number.
TEST_F(PostgresDateFormatParser, FunctionFormats) {
    struct Case {
        const char* format;
        const char* function;
    } cases[] = {
        {"YYYY-MM-DD", "YYYY-MM-DD"},
        {"EXCEL DATE", "YYYY-MM-DD"},
        {"EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS"},
        {"EXCEL TIME", "HH24:MI:SS"},
        {"YYYY-MM-DD HH24:MI:SSTZR", "YYYY-MM-DD HH24:MI:SS"},
        {"DD/MON/YYYY:HH24:MI:SS TZR", "DD/MON/YYYY:HH24:MI:SS"},
        {"ISODATE", R"(YYYY-MM-DD"T"HH24:MI:SS.MS)"},
        // The spelling is spelled once more: its quoted T ends up quoted twice.
        {R"(YYYY-MM-DD"T"HH24:MI:SS)", R"(YYYY-MM-DD""T""HH24:MI:SS)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parser_.ToFunctionFormat(c.format, TFieldType::DateTime), c.function) << c.format;
    EXPECT_EQ(parser_.ResolveIsoFormat("isodate"), R"(YYYY-MM-DD"T"HH24:MI:SS.MSTZR)");
    EXPECT_EQ(parser_.DetectDBFormat("2024-03-05"), "YYYY-MM-DD");
    // A value that fits nothing gets a full timestamp format instead of the text CANNOT DETECT, so
    // the caller still holds a format it can use.
    EXPECT_EQ(parser_.DetectDBFormat("N/A"), "YYYY-MM-DD HH24:MI:SS");
}

// A time zone is cut, not applied: 14:07:09+01:00 stays 14:07:09. Serial numbers count days and
// their fraction is a part of the day, so 45000.5 is noon on 2023-03-15 and 0.25 is six in the
// morning.
TEST_F(PostgresDateFormatParser, FormatsValues) {
    struct Case {
        const char* value;
        const char* format;
        const char* result;
    } cases[] = {
        {"45000", "EXCEL DATE", "2023-03-15"},
        {"45000.5", "EXCEL DATETIME", "2023-03-15 12:00:00"},
        {"0.25", "EXCEL TIME", "06:00:00"},
        {"45000", "Excel Date", "2023-03-15"},
        {"abc", "EXCEL DATE", "00:00:00"},  // a text that is no number counts as day 0
        {"ISODate(\"2024-03-05T14:07:09.000Z\")", "ISODATE", "2024-03-05T14:07:09.000Z"},
        {"ISODate(2024-03-05T14:07:09.000Z)", "ISODATE", "2024-03-05T14:07:09.000Z"},
        {"2024-03-05", "ISODATE", ""},
        {"", "EXCEL DATE", ""},
        {"2024-03-05 14:07:09+01:00", "YYYY-MM-DD HH24:MI:SSTZR", "2024-03-05 14:07:09"},
        {"2024-03-05 14:07:09", "YYYY-MM-DD HH24:MI:SSTZR", "2024-03-05 14:07:09"},
        {"Tue Mar 05 2024 14:07:09 GMT", R"(DY MON DD YYYY HH24:MI:SS GM"T"TZR)",
         "Tue mar 05 2024 14:07:09 "},
        {"2024-03-05T14:07:09+01:00", "Detect Per Record", "2024-03-05T14:07:09"},
        {"2024-03-05 14:07:09", "detect per record", "2024-03-05 14:07:09"},
        {"05 Mar 2024", "DD MON YYYY", "05 mar 2024"},  // English: only the case changes
        {"05 Mar 2024", "any text with MON", "05 mar 2024"},
        {"05 Mar 2024", "any other text", "05 Mar 2024"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parser_.FormatValue(c.value, c.format), c.result) << c.value << " / " << c.format;
    // Both texts are numbers, but the days they count lie beyond the calendar: 99999999 days are
    // about 273,800 years. They raise an error, unlike abc, which counts as day 0.
    EXPECT_THROW(parser_.FormatValue("99999999", "EXCEL DATE"), EConvertError);
    EXPECT_THROW(parser_.FormatValue("1e300", "EXCEL DATETIME"), EConvertError);
}

TEST(DateFormatParserRegional, TranslatesRegionalWordsAndReadsRegionalNumbers) {
    TRegionalSettingsGuard german(GermanSettings());
    TPostgresProbe parser;
    // A month is translated by its place in the regional list: Mär is the third name and becomes
    // mar, Okt the tenth and becomes oct.
    EXPECT_EQ(parser.FormatValue("05 Mär 2024", "DD MON YYYY"), "05 mar 2024");
    EXPECT_EQ(parser.FormatValue("05 Okt 2024", "DD MON YYYY"), "05 oct 2024");
    EXPECT_EQ(parser.FormatValue("05/03/2024 02:07:09 nachm.", "DD/MM/YYYY HH:MI:SS AM"),
              "05/03/2024 02:07:09 PM");
    // The caches are keyed by the catalogue's own name for the format, not by the database
    // spelling that was passed in.
    EXPECT_EQ(parser.MonthNameFormats.count("dd mon yyyy"), 1u);
    EXPECT_EQ(parser.AmPmFormats.count("dd/mm/yyyy hh:mi:ss AM"), 1u);
    // Serial numbers take the regional decimal comma, which also keeps their time.
    EXPECT_EQ(parser.FormatValue("45000,5", "EXCEL DATETIME"), "2023-03-15 12:00:00");
    EXPECT_EQ(parser.FormatValue("45000", "EXCEL DATETIME"), "2023-03-15");
    EXPECT_EQ(parser.ParseDate("05 Mär 2024", "dd mon yyyy"), (TDateTime{2024, 3, 5}));

    parser.ResetCaches();
    EXPECT_TRUE(parser.MonthNameFormats.empty());
    EXPECT_TRUE(parser.AmPmFormats.empty());
    // Fills the month cache again; otherwise the last check would pass on a cache that was empty
    // anyway.
    parser.FormatValue("05 Mär 2024", "DD MON YYYY");
    parser.DetectFormat("2024-03-05");  // detection starts with empty caches
    EXPECT_TRUE(parser.MonthNameFormats.empty());
}

TEST(DateFormatParser, DetectsSampleColumnsByTheirLastNonEmptyValue) {
    TDateFormatParser parser;
    TSampleRows rows = {{"1", "2024-03-05", "x"}, {"2", "N/A", ""}, {"3", "", "05.03.2024"}};
    // Rows are searched from the end: the last cell of column 1 is empty, so N/A decides, and the
    // date in the first row is not tried after it. The capitals in the checks below mean that
    // there was no value to look at.
    EXPECT_EQ(parser.DetectSampleFormat(rows, 1), "Cannot Detect");
    EXPECT_EQ(parser.DetectSampleFormat(rows, 2), "dd.mm.yyyy");
    EXPECT_EQ(parser.DetectSampleFormat({{"2024-03-05"}, {""}}, 0), "yyyy-mm-dd");
    EXPECT_EQ(parser.DetectSampleFormat({}, 0), "CANNOT DETECT");
    EXPECT_EQ(parser.DetectSampleFormat(rows, 3), "CANNOT DETECT");
    EXPECT_EQ(parser.DetectSampleFormat(rows, -1), "CANNOT DETECT");
    // A row too short for the column is passed over like an empty cell.
    EXPECT_EQ(parser.DetectSampleFormat({{"", ""}, {""}}, 1), "CANNOT DETECT");
    // The base parser keeps formats as they are.
    EXPECT_EQ(parser.ToDBFormat("yyyy-mm-dd"), "yyyy-mm-dd");
    EXPECT_EQ(parser.DetectDBFormat("N/A"), "yyyy-mm-dd hh24:mi:ss");
    EXPECT_EQ(parser.FormatList().size(), 89u);
}

// Parts the format lacks are filled from 1900-01-01 00:00:00. 12 PM stays 12 and 12 AM becomes 0.
// A fraction is read as a decimal: .5 is 500 ms, .12 is 120, and digits beyond the third are cut.
// An offset is read but not applied.
TEST(DateFormatParser, ParsesValuesOfCatalogueFormats) {
    TRegionalSettingsGuard english;
    TDateFormatParser parser;
    struct Case {
        const char* value;
        const char* format;
        TDateTime result;
    } cases[] = {
        {"05/03/2024 2:07:09 PM", "dd/mm/yyyy hh:mi:ss AM", {2024, 3, 5, 14, 7, 9}},
        {"12:30:00 PM", "hh24:mi:ss AM", {1900, 1, 1, 12, 30}},
        {"12:30:00 AM", "hh24:mi:ss AM", {1900, 1, 1, 0, 30}},
        {"2024-03-05 14:07:09.123", "YYYY-MM-DD HH24:MI:SS.FFF", {2024, 3, 5, 14, 7, 9, 123}},
        {"2024-03-05 14:07:09.5", "yyyy-mm-dd hh24:mi:ss.f", {2024, 3, 5, 14, 7, 9, 500}},
        {"2024-03-05 14:07:09.12", "yyyy-mm-dd hh24:mi:ss.ff", {2024, 3, 5, 14, 7, 9, 120}},
        {"2024-03-05 14:07:09.123456", "yyyy-mm-dd hh24:mi:ss.ffffff", {2024, 3, 5, 14, 7, 9, 123}},
        {"2024-03-05 14:07:09+01:30", "yyyy-mm-dd hh24:mi:ssTZR", {2024, 3, 5, 14, 7, 9}},
        {"19990101", "yyyymmdd", {1999, 1, 1}},
        {"05 Mar 24", "dd mon yy", {2024, 3, 5}},
        {"Tue Mar 05 2024 14:07:09 GMT+0100",
         "dy mon dd yyyy hh24:mi:ss GMTTZR",
         {2024, 3, 5, 14, 7, 9}},
        {"45000.5", "Excel DateTime", {2023, 3, 15, 12}},
        // A whole serial number is a day all the same.
        {"45292", "Excel DateTime", {2024, 1, 1}},
        {"2024-03-05t14:07:09", "yyyy-mm-ddThh24:mi:ss", {2024, 3, 5, 14, 7, 9}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parser.ParseDate(c.value, c.format), c.result) << c.value << " / " << c.format;
    std::string fraction;
    // The third argument receives the fraction as text, with the digits that milliseconds cannot
    // hold. At the end of year 9999, rounding up would carry into year 10000.
    parser.ParseDate("9999-12-31 23:59:59.999999", "yyyy-mm-dd hh24:mi:ss.ffffff", &fraction);
    EXPECT_EQ(fraction, "999999");
    // A value the format does not state is no date at all, never 1900-01-01.
    for (auto [value, format] : std::vector<std::pair<const char*, const char*>>{
             {"not a date", "yyyy-mm-dd"},
             {"2024-03-05", "no such format"},
             {"2024-03-05 14:07:09.5", "yyyy-mm-dd hh24:mi:ss"},
             {"2024-03-05 14:07:09", "yyyy-mm-dd"},
             {"infinity", "yyyy-mm-dd"},
             {"0044-03-15 BC", "yyyy-mm-dd"},
             {"hello", "Excel DateTime"},
             {"14:07:09", "yyyy-mm-dd hh24:mi:ss"}}) {
        // ParseDate and ValueFits have to agree. A value that says more than the format is
        // refused, not shortened.
        EXPECT_THROW(parser.ParseDate(value, format), EConvertError) << value << " / " << format;
        EXPECT_FALSE(parser.ValueFits(value, format)) << value << " / " << format;
    }
    EXPECT_TRUE(parser.ValueFits("45292", "Excel DateTime"));
    EXPECT_TRUE(parser.ValueFits("2024-03-05", "yyyy-mm-dd"));
    // These three have the right shape but name no real date or time. The hour pattern lets 24
    // through and a month name may be any word, so a pattern match alone is not enough.
    EXPECT_THROW(parser.ParseDate("2024-02-30", "yyyy-mm-dd"), EConvertError);
    EXPECT_THROW(parser.ParseDate("05 Foo 2024", "dd mon yyyy"), EConvertError);
    EXPECT_THROW(parser.ParseDate("24:00:00", "hh24:mi:ss"), EConvertError);
}

// Known by shape: infinity with an optional minus, a date ending in BC, or a date whose year has
// more than four digits. The bare number 12345 and BC alone do not count.
TEST(DateFormatParser, SpecialDateTextsAreKnown) {
    for (const char* text : {"infinity", "-infinity", "Infinity", "0044-03-15 BC",
                             "0044-03-15 10:00:00 BC", "12345-06-07", "294276-12-31 23:59:59"})
        EXPECT_TRUE(TDateFormatParser::IsSpecialDateText(text)) << text;
    for (const char* text : {"2024-03-05", "9999-12-31 23:59:59.999999", "", "12345", "BC",
                             "20240305", "hello"})
        EXPECT_FALSE(TDateFormatParser::IsSpecialDateText(text)) << text;
}
