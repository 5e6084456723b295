/*
 * Checks the date format parsers of the database kinds against tables of literal cases: which
 * formats a parser calls native, how it spells a generic format, what it hands to a conversion
 * function, and how it rewrites a sample value. Two helpers run a list of rows through one parser
 * and label a failure with the parser's run-time class and the row. The registration test creates
 * parsers by kind, while the others construct the class under test directly and so need no
 * registration. Expected texts are compared exactly, down to doubled or trailing spaces.
 */
#include <gtest/gtest.h>

#include <regex>

#include "engine/UAccessDateFormatParser.h"
#include "engine/UDB2DateFormatParser.h"
#include "engine/UDBFDateFormatParser.h"
#include "engine/UMsSqlDateFormatParser.h"
#include "engine/UMysqlDateFormatParser.h"
#include "engine/UOracleDateFormatParser.h"
#include "engine/UPostgresDateFormatParser.h"
#include "engine/USqliteDateFormatParser.h"
#include "platform/UExceptions.h"
#include "platform/URttiUtil.h"
#include "support/URegionalSettingsGuard.h"

namespace {
// One row for ExpectValues: a text, the format it is written in, and the exact text FormatValue
// must return for the pair.
struct TValueCase {
    const char* value;
    const char* format;
    const char* result;
};

// Uses EXPECT_EQ, so one wrong row does not hide the rows after it. The parser arrives as a
// reference to the base class, and typeid of that reference gives the derived class, which tells
// the failing kind in a test that runs two parsers, such as AccessAndDbf.
void ExpectValues(TDateFormatParser& parser, std::initializer_list<TValueCase> cases) {
    for (const auto& c : cases)
        EXPECT_EQ(parser.FormatValue(c.value, c.format), c.result)
            << ClassNameOf(typeid(parser)) << ": " << c.value << " / " << c.format;
}

// One row for ExpectSpellings: a generic format and the spelling ToDBFormat must give it.
struct TSpellingCase {
    const char* format;
    const char* spelling;
};

// Looks at the translation of the format alone, without a value, so a failure here points to the
// spelling and not to the rearrangement of values that ExpectValues covers.
void ExpectSpellings(const TDateFormatParser& parser, std::initializer_list<TSpellingCase> cases) {
    for (const auto& c : cases)
        EXPECT_EQ(parser.ToDBFormat(c.format), c.spelling)
            << ClassNameOf(typeid(parser)) << ": " << c.format;
}

// GoogleTest builds a new fixture object for each test, so the settings guard is made before the
// body runs and destroyed after it. The rows depend on names such as Tue and Mar being understood.
class KindDateFormatParsers : public ::testing::Test {
protected:
    TRegionalSettingsGuard english_;
};
}  // namespace

// Walks from the kind a user sees to the class that serves it. The two names can differ: "SQL
// Server" leads to TMsSqlDateFormatParser, so creation has to map some kinds before it can look up
// a class.
TEST_F(KindDateFormatParsers, AreRegisteredAndCreatedByKind) {
    RegisterDateFormatParsers();
    RegisterDateFormatParsers();  // a second call changes nothing
    struct Case {
        const char* kind;
        const char* className;
    } cases[] = {{"PostgreSQL", "TPostgresDateFormatParser"},
                 {"Access", "TAccessDateFormatParser"},
                 {"DB2", "TDB2DateFormatParser"},
                 {"SQL Server", "TMsSqlDateFormatParser"},
                 {"MySQL", "TMysqlDateFormatParser"},
                 {"Oracle", "TOracleDateFormatParser"},
                 {"SQLite", "TSqliteDateFormatParser"},
                 {"DBF", "TDBFDateFormatParser"},
                 {"", "TDateFormatParser"}};
    for (const auto& c : cases) {
        std::unique_ptr<TDateFormatParser> parser = CreateDateFormatParser(c.kind);
        // The pointer is dereferenced so that typeid sees the object that was created; typeid of
        // the pointer itself would give the same name for each kind.
        EXPECT_EQ(ClassNameOf(typeid(*parser)), c.className) << c.kind;
    }
    // The registry key is the unit name, a dot and the class name. The error text below is built
    // on the same pattern.
    EXPECT_TRUE(TRttiUtil::IsRegistered("UPostgresDateFormatParser.TPostgresDateFormatParser"));
    // A try block is used instead of EXPECT_THROW because the message matters too: an unknown kind
    // is placed into both the unit and the class name, so "Informix" gives
    // UInformixDateFormatParser.TInformixDateFormatParser. FAIL ends the test if nothing is
    // thrown.
    try {
        CreateDateFormatParser("Informix");
        FAIL() << "no parser for that kind";
    } catch (const EVellmarError& e) {
        EXPECT_STREQ(
            e.what(),
            "Can not find class type: UInformixDateFormatParser.TInformixDateFormatParser");
    }
}

// Counts how many catalogue entries each parser accepts in IsNativeFormat. The totals depend on
// the catalogue as well as on the parser: adding an entry that SQLite accepts turns 84 into 85,
// and the number here must follow. PostgreSQL and DB2 accept none of the entries.
TEST_F(KindDateFormatParsers, NativeFormatsOfEachKind) {
    struct Case {
        std::unique_ptr<TDateFormatParser> parser;
        size_t catalogueFormats;
    };
    Case cases[] = {{std::make_unique<TPostgresDateFormatParser>(), 0},
                    {std::make_unique<TDB2DateFormatParser>(), 0},
                    {std::make_unique<TAccessDateFormatParser>(), 30},
                    {std::make_unique<TDBFDateFormatParser>(), 26},
                    {std::make_unique<TMsSqlDateFormatParser>(), 42},
                    {std::make_unique<TMysqlDateFormatParser>(), 14},
                    {std::make_unique<TOracleDateFormatParser>(), 2},
                    {std::make_unique<TSqliteDateFormatParser>(), 84}};
    // The catalogue is a single shared instance, so the parsers are measured against the same list
    // and their totals can be compared.
    for (const auto& c : cases) {
        size_t count = 0;
        for (const auto& entry : TDateFormatCatalogue::Instance().Entries())
            count += c.parser->IsNativeFormat(entry.Format) ? 1 : 0;
        EXPECT_EQ(count, c.catalogueFormats) << ClassNameOf(typeid(*c.parser));
    }
    // Access and DBF also rearrange one format outside the catalogue.
    EXPECT_TRUE(TAccessDateFormatParser().IsNativeFormat("yyyy-mm-dd hh24.mi.ss.ff"));
    EXPECT_TRUE(TDBFDateFormatParser().IsNativeFormat("yyyy-mm-dd hh24.mi.ss.ff"));
}

// SQL Server values are rearranged into a handful of shapes, and the shape depends on the format.
// A two-digit year without a time gives month, day and full year, as "05/03/24" becomes
// "03-05-2024"; with a time the same kind of date comes out year first.
TEST_F(KindDateFormatParsers, SqlServer) {
    TMsSqlDateFormatParser parser;
    // The hour loses its 24 and the fraction letters change from fff to nnn, while a format with a
    // month name passes through unchanged, here and in ToFunctionFormat.
    ExpectSpellings(parser, {{"yyyy-mm-dd hh24:mi:ss.fff", "yyyy-mm-dd hh:mi:ss.nnn"},
                             {"dd mon yyyy", "dd mon yyyy"}});
    EXPECT_EQ(parser.ToFunctionFormat("dd mon yyyy", TFieldType::DateTime), "dd mon yyyy");
    // A month name becomes a number without a leading zero, so "05 Mar 24" gives "2024-3-05". A
    // missing day becomes the first: "202403" gives "2024-03-01". A zone is dropped without
    // shifting the time, so 14:07:09+01:00 stays 14:07:09. Gaps left by a moved or dropped part
    // belong to the expected text, as in the three spaces before "02:07:09 PM".
    ExpectValues(
        parser,
        {
            {"05/03/2024", "dd/mm/yyyy", "2024-03-05"},
            {"5/3/2024", "dd/mm/yyyy", "2024-03-05"},  // one-digit parts padded before positions
            {"05-03-2024", "dd-mm-yyyy", "2024-03-05"},
            {"05.03.2024.", "dd.mm.yyyy.", "2024-03-05"},
            {"24.03.05", "yy.mm.dd", "03-05-2024"},
            {"05/03/24", "dd/mm/yy", "03-05-2024"},
            {"03-05-24", "mm-dd-yy", "03-05-2024"},
            {"03.05.2024 14.07.09", "mm.dd.yyyy hh24.mi.ss", "03/05/2024 14:07:09"},
            {"05/03/2024 14.07", "dd/mm/yyyy hh24.mi", "2024-03-05 14:07"},
            {"05-03-24 14:07", "dd-mm-yy hh:mi", "2024-03-05 14:07"},
            {"2024_03_05_14:07:09", "yyyy_mm_dd_hh:mi:ss", "2024-03-05 14:07:09"},
            {"2024_03_05 14_07_09", "yyyy_mm_dd hh_mi_ss", "2024-03-05 14:07:09"},
            {"2024 03 05 14:07:09", "yyyy mm dd hh:mi:ss", "2024-03-05 14:07:09"},
            {"20240305140709", "yyyymmddhh24miss", "2024-03-05 14:07:09"},
            {"202403", "yyyymm", "2024-03-01"},
            {"2024-03", "yyyy-mm", "2024-03-01"},
            {"2024:03:05 14:07:09+01:00", "yyyy:mm:dd hh:mi:ssTZR", "2024-03-05 14:07:09"},
            {"2024-03-05-14.07.09.123456", "yyyy-mm-dd-hh.mi.ss.nnnnnn",
             "2024-03-05 14:07:09.123456"},
            {"2024/03/05 PM 02:07:09", "yyyy/mm/dd AM hh:mi:ss", "2024/03/05   02:07:09 PM"},
            {"03/05/24 02:07 PM", "mm/dd/yy hh:mi AM", "2024-03-05 02:07 PM"},
            {"05 Mar 24", "dd mon yy", "2024-3-05"},
            {"05-Mar-24", "dd-mon-yy", "2024-3-05"},
            {"05 Mar 2024 14:07:09:123", "dd mon yyyy hh:mi:ss:nnn", "2024-3-05 14:07:09:123"},
            {"Tue, 05 Mar 2024", "dy, dd mon yyyy", "2024-3-05"},
            {"Tue, 05 Mar 2024 14:07:09 +0100", "dy, dd mon yyyy hh:mi:ss TZR",
             "2024-3-05 14:07:09"},
            {"Tue Mar 05 2024 14:07:09 GMT+0100", "dy mon dd yyyy hh:mi:ss GMTTZR",
             "2024-3-05 14:07:09"},
            // The zone is dropped by the rearrangement; the time keeps its minutes and seconds.
            {"Tue Mar 05 14:07:09 +0100 2024", "dy mon dd hh:mi:ss TZR yyyy",
             "2024-3-05   14:07:09"},
            {"05/Mar/2024:14:07:09 +0100", "dd/mon/yyyy:hh:mi:ss TZR", "05/3/2024 14:07:09 "},
            {"2024-03-05 14:07:09 UTC", "yyyy-mm-dd hh:mi:ss UTC", "2024-03-05 14:07:09 "},
        });
}

// The two parsers share a test because they rearrange several formats alike; the DBF rows show
// both the common results and the places where the two part.
TEST_F(KindDateFormatParsers, AccessAndDbf) {
    TAccessDateFormatParser access;
    ExpectSpellings(access, {{"yyyy-mm-ddThh24:mi:ss.fffTZR", "yyyy-mm-ddThh:mi:ss.nnnTZR"}});
    ExpectValues(
        access,
        {
            {"05.03.2024", "dd.mm.yyyy", "05-03-2024"},
            {"20240305", "yyyymmdd", "2024-03-05"},
            {"240305", "yymmdd", "24-03-05"},
            {"05/03/24", "dd/mm/yy", "24-03-05"},
            {"24/03/05", "yy/mm/dd", "24-03-05"},
            {"05 Mar 24", "dd mon yy", "24 mar 05"},
            {"Mar 05, 24", "mon dd, yy", "24 mar 05"},
            {"20240305 14:07:09", "yyyymmdd hh:mi:ss", "2024-03-05 14:07:09"},
            {"2024-03-05T14:07:09.123", "yyyy-mm-ddThh:mi:ss.nnn", "2024-03-05 14:07:09"},
            {"2024-03-05-14.07.09.123456", "yyyy-mm-dd-hh.mi.ss.nnnnnn", "2024-03-05 14.07.09"},
            {"2024.03.05 14:07:09.123", "yyyy.mm.dd hh:mi:ss.nnn", "2024-03-05 14:07:09"},
            {"2024-03-05 14.07.09.12", "yyyy-mm-dd hh24.mi.ss.ff", "2024-03-05 14.07.09"},
            {"2024-03-05T14:07:09Z", "yyyy-mm-ddThh:mi:ssZ", "2024-03-05 14:07:09"},
            {"05/Mar/2024:14:07:09 +0100", "dd/mon/yyyy:hh:mi:ss TZR", "05/mar/2024 14:07:09 "},
            {"2024-03-05 14:07:09 UTC", "yyyy-mm-dd hh:mi:ss UTC", "2024-03-05 14:07:09"},
            // A weekday beginning with T keeps its letter.
            {"Tue Mar 05 14:07:09 +0100 2024", "dy mon dd hh:mi:ss TZR yyyy",
             "mar 05  2024 14:07:09"},
        });
    TDBFDateFormatParser dbf;
    // The first two rows give the same text as Access. The UTC row differs, since DBF keeps the
    // suffix that Access removes, and the date with underscores comes back untouched.
    ExpectValues(
        dbf, {
                 {"20240305", "yyyymmdd", "2024-03-05"},
                 {"Tue Mar 05 14:07:09 +0100 2024", "dy mon dd hh:mi:ss TZR yyyy",
                  "mar 05  2024 14:07:09"},
                 {"2024-03-05 14:07:09 UTC", "yyyy-mm-dd hh:mi:ss UTC", "2024-03-05 14:07:09 UTC"},
                 {"2024_03_05 14:07:09", "yyyy_mm_dd hh:mi:ss", "2024_03_05 14:07:09"},
             });
}

// Covers the agreement between format and value: whatever ToFunctionFormat takes out of the
// format, FormatValue must take out of the text, or the database would read one against the wrong
// pattern.
TEST_F(KindDateFormatParsers, Db2) {
    TDB2DateFormatParser parser;
    // The number of f letters becomes the digit after FF: six give FF6 and three give FF3. T and Z
    // are still present at this stage.
    ExpectSpellings(parser, {{"yyyy-mm-dd hh24:mi:ss.ffffff", "YYYY-MM-DD HH24:MI:SS.FF6"},
                             {"yyyy-mm-ddThh24:mi:ss.fffZ", "YYYY-MM-DDTHH24:MI:SS.FF3Z"}});
    // A named format is replaced by a real pattern. ISODATE carries milliseconds, while EXCEL
    // DATETIME stops at the seconds. For the spelled-out ISO form, T turns into a space and Z
    // disappears.
    EXPECT_EQ(parser.ToFunctionFormat("ISODATE", TFieldType::DateTime),
              "YYYY-MM-DD HH24:MI:SS.FF3");
    EXPECT_EQ(parser.ToFunctionFormat("YYYY-MM-DDTHH24:MI:SS.FF3Z", TFieldType::DateTime),
              "YYYY-MM-DD HH24:MI:SS.FF3");
    EXPECT_EQ(parser.ToFunctionFormat("EXCEL DATETIME", TFieldType::DateTime),
              "YYYY-MM-DD HH24:MI:SS");
    // The first row makes the same change to the value, so "2024-03-05T14:07:09.123Z" fits the
    // pattern without T and Z. The second row keeps its weekday and has the month name put in
    // lower case.
    ExpectValues(parser, {
                             {"2024-03-05T14:07:09.123Z", "YYYY-MM-DDTHH24:MI:SS.FF3Z",
                              "2024-03-05 14:07:09.123"},
                             {"Tue, 05 Mar 2024", "DY, DD MON YYYY", "Tue, 05 mar 2024"},
                         });
}

// MySQL needs two steps: ToDBFormat writes percent codes, and ToFunctionFormat then removes or
// moves the parts that are not passed on to the conversion function. The value rows mirror that
// second step.
TEST_F(KindDateFormatParsers, Mysql) {
    TMysqlDateFormatParser parser;
    // The hour code follows the clock: hh24 gives %H, while hh beside AM gives %h together with
    // %p.
    ExpectSpellings(parser, {{"yyyy-mm-dd hh24:mi:ss.ffffff", "%Y-%m-%d %H:%i:%s.%f"},
                             {"dy, dd mon yyyy", "%w, %d %M %Y"},
                             {"mon dd yyyy hh:miAM", "%M %d %Y %h:%i%p"},
                             {"yymmdd", "%y%m%d"}});
    // The input is already in percent codes or is a named format. The weekday is dropped, %p moves
    // to the end, and TZR is removed while the literal GMT before it stays.
    struct Case {
        const char* format;
        const char* function;
    } cases[] = {{"ISODate", "%Y-%m-%dT%H:%i:%s.%f"},
                 {"Excel DateTime", "%Y-%m-%d %H:%i:%s"},
                 {"Excel Time", "%H:%i:%s"},
                 {"%Y/%m/%d %p %h:%i:%s", "%Y/%m/%d %h:%i:%s %p"},
                 {"%w, %d %M %Y", "%d %M %Y"},
                 {"%w %M %d %Y %H:%i:%s GMTTZR", "%M %d %Y %H:%i:%s GMT"}};
    for (const auto& c : cases)
        EXPECT_EQ(parser.ToFunctionFormat(c.format, TFieldType::DateTime), c.function) << c.format;
    // A seventh fraction digit is cut, not rounded: .1234567 gives .123456, where rounding would
    // end in 7. PM moves behind the time, matching the %p that moved in the format, and the
    // weekday and zone go as they do there.
    ExpectValues(parser,
                 {
                     {"2024-03-05 14:07:09.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff",
                      "2024-03-05 14:07:09.123456"},
                     {"2024-03-05 14:07:09.1234567 +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
                      "2024-03-05 14:07:09.123456"},
                     {"2024/03/05 PM 02:07:09", "yyyy/mm/dd AM hh:mi:ss", "2024/03/05 02:07:09 PM"},
                     {"Tue Mar 05 14:07:09 +0100 2024", "dy mon dd hh24:mi:ss TZR yyyy",
                      "mar 05 14:07:09 2024"},
                     {"Tue, 05 Mar 2024", "%w, %d %M %Y", "05 mar 2024"},
                 });
}

// Oracle's function format depends on the target field type as well as on the format, so one
// pattern appears below with several types.
TEST_F(KindDateFormatParsers, Oracle) {
    TOracleDateFormatParser parser;
    // Letters that stand for themselves are put in double quotes, as Oracle format models require.
    // A format already quoted must come back unchanged, or a second pass would quote T twice.
    // Named formats are just put in upper case here and resolved later by ToFunctionFormat.
    ExpectSpellings(parser, {{"yyyy-mm-dd hh24:mi:ss.fffTZR", "YYYY-MM-DD HH24:MI:SS.FF3TZH:TZM"},
                             {"yyyy-mm-ddThh24:mi:ss.fffZ", R"(YYYY-MM-DD"T"HH24:MI:SS.FF3"Z")"},
                             {R"(YYYY-MM-DD"T"HH24:MI:SS)", R"(YYYY-MM-DD"T"HH24:MI:SS)"},
                             {"Excel DateTime", "EXCEL DATETIME"}});
    const std::string zoned = "YYYY-MM-DD HH24:MI:SS.FF3TZH:TZM";
    const std::string fromZone = "TO_TIMESTAMP_TZ(ParamName,'" + zoned + "')";
    // The answer is either a plain format or a whole expression around ParamName. Zoned text for a
    // DateTime field is read with its zone, printed down to the second and read again by TO_DATE;
    // for TimeStamp the printed form keeps six fraction digits. TimeStampOffset can hold the zone,
    // so the format is enough. A fraction bound for a Date field takes the detour as well, because
    // TO_DATE accepts no FF element.
    struct Case {
        std::string format;
        TFieldType fieldType;
        std::string function;
    } cases[] = {
        {zoned, TFieldType::DateTime,
         "TO_DATE(to_char(" + fromZone + ",'YYYY-MM-DD HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS')"},
        {zoned, TFieldType::TimeStamp,
         "TO_TIMESTAMP(to_char(" + fromZone +
             ",'YYYY-MM-DD HH24:MI:SS.FF6'),'YYYY-MM-DD HH24:MI:SS.FF6')"},
        {zoned, TFieldType::TimeStampOffset, zoned},
        {"YYYY-MM-DD HH24:MI:SS.FF3", TFieldType::Date,
         "TO_DATE(to_char(TO_TIMESTAMP(ParamName,'YYYY-MM-DD HH24:MI:SS.FF3'),"
         "'YYYY-MM-DD HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS')"},
        {"YYYY-MM-DD HH24:MI:SS.FF3", TFieldType::TimeStamp, "YYYY-MM-DD HH24:MI:SS.FF3"},
        {"EXCEL DATE", TFieldType::DateTime, "YYYY-MM-DD"},
        {"YYYY-MM-DD", TFieldType::DateTime, "YYYY-MM-DD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parser.ToFunctionFormat(c.format, c.fieldType), c.function)
            << c.format << " / " << FieldTypeName(c.fieldType);
    // Fractions are cut to six digits as for MySQL, but the zone stays in the value, because
    // Oracle's spelling of the format keeps TZH:TZM to read it.
    ExpectValues(parser,
                 {
                     {"2024-03-05 14:07:09.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff",
                      "2024-03-05 14:07:09.123456"},
                     {"2024-03-05 14:07:09.1234567 +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
                      "2024-03-05 14:07:09.123456 +01:00"},
                 });
    // SYSDATE turns into the current time, so the test can check just the shape of the text.
    // regex_match must cover the whole string, which means a stray fraction or zone would fail.
    std::regex dateTime(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    EXPECT_TRUE(std::regex_match(parser.FormatValue("SYSDATE", "YYYY-MM-DD HH24:MI:SS"), dateTime));
    EXPECT_TRUE(std::regex_match(parser.FormatValue("sysdate", ""), dateTime));
    // With FF6 in the format the text needs a fraction to match it, and six zeros fill the place.
    EXPECT_TRUE(std::regex_match(parser.FormatValue("sysdate", "YYYY-MM-DD HH24:MI:SS.FF6"),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.000000)")));
}

// SQLite has no date type of its own, so the value is parsed and written again as ISO text instead
// of having its parts moved around.
TEST_F(KindDateFormatParsers, SqliteRebuildsValues) {
    TSqliteDateFormatParser parser;
    // The format is left alone, since the whole conversion happens in the value.
    EXPECT_EQ(parser.ToDBFormat("dd mon yyyy"), "dd mon yyyy");
    // "02:07:09 PM" becomes 14:07:09, the year 24 becomes 2024, and a lower-case t and z are still
    // read. The Excel serial 45000 counts days and gives 2023-03-15. A text that cannot be read as
    // a date is returned with its outer spaces trimmed, and neither "202403" nor an ISODate(...)
    // wrapper is rewritten.
    ExpectValues(
        parser,
        {
            {"05/03/2024 02:07:09 PM", "dd/mm/yyyy hh:mi:ss AM", "2024-03-05 14:07:09"},
            {"5 Mar 24", "dd mon yy", "2024-03-05"},
            {"2024-03-05t14:07:09.123z", "yyyy-mm-ddThh24:mi:ss.fffZ", "2024-03-05 14:07:09.123"},
            {"14:07:09", "hh24:mi:ss", "14:07:09"},
            {"Tue Mar 05 2024 14:07:09 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR",
             "2024-03-05 14:07:09"},
            {" 45000 ", "Excel Date", "2023-03-15"},
            {"202403", "yyyymm", "202403"},
            {"ISODate(\"2024-03-05\")", "ISODate", "ISODate(\"2024-03-05\")"},
            {" not a date ", "yyyy-mm-dd", "not a date"},
        });
}
