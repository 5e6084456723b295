/*
 * Checks how number texts are classified and then rewritten. DetectFormat names the notation of a
 * text, and FormatNumber takes that notation and gives either a plain form with a dot ("SQL") or
 * one with the regional decimal separator ("DB"). The separator also affects detection, so the
 * tests that depend on it set up a settings guard before they create the parser.
 */
#include <gtest/gtest.h>

#include "engine/UNumberFormatParser.h"
#include "platform/UExceptions.h"
#include "support/URegionalSettingsGuard.h"

namespace {
// Changes one setting and leaves the others at their defaults, so a difference in the results can
// come from the separator alone.
TRegionalSettings WithDecimalSeparator(const char* separator) {
    TRegionalSettings settings;
    settings.DecimalSeparator = separator;
    return settings;
}
}  // namespace

TEST(NumberFormatParser, ClassifiesAndWritesThePlainForm) {
    TRegionalSettingsGuard english;
    TNumberFormatParser parser;
    EXPECT_EQ(parser.LocaleDecimalSeparator, ".");
    // Three digits after a lone comma read as a thousands group, so "1,234" is 1234, but "0,125"
    // is a fraction because no group follows a single zero. A trailing minus moves to the front.
    // Hexadecimal is read as a signed 64-bit number: sixteen F digits give -1, and the largest
    // positive value is written with fifteen significant digits.
    struct Case {
        const char* text;
        TNumberFormat format;
        const char* plain;
    } cases[] = {
        {"1.234,56", TNumberFormat::nfNethedland, "1234.56"},
        {"\"12,5\"", TNumberFormat::nfNethedland, "12.5"},
        {"0,125", TNumberFormat::nfNethedland, "0.125"},
        {"1,234", TNumberFormat::nfNormal, "1234"},
        {"1,234,567", TNumberFormat::nfNormal, "1234567"},
        {"5-", TNumberFormat::nfNethedland, "-5"},
        {"1.234,5-", TNumberFormat::nfNethedland, "-1234.5"},
        {"Yes", TNumberFormat::nfBoolean, "1"},
        {" TRUE ", TNumberFormat::nfBoolean, "1"},
        {"n", TNumberFormat::nfBoolean, "0"},
        {"是", TNumberFormat::nfBoolean, "1"},
        {"否", TNumberFormat::nfBoolean, "0"},
        {"FF", TNumberFormat::nfHex, "255"},
        {"FFFFFFFFFFFFFFFF", TNumberFormat::nfHex, "-1"},
        {"7FFFFFFFFFFFFFFF", TNumberFormat::nfHex, "9.22337203685478E18"},
        {"ff", TNumberFormat::nfNormal, "ff"},  // hexadecimal letters are upper case only
        {"123", TNumberFormat::nfNormal, "123"},
        {"US$12.50", TNumberFormat::nfDollar, "12.50"},
        {" $7", TNumberFormat::nfDollar, "7"},
        {"NumberInt(7)", TNumberFormat::nfNumberInt, "7"},
        {"NumberLong(42)", TNumberFormat::nfNumberLong, "42"},
        {"'42'", TNumberFormat::nfNormal, "42"},
        {"-3.5", TNumberFormat::nfNormal, "-3.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parser.DetectFormat(c.text), c.format) << c.text;
        // Passes the expected notation, not the detected one, so a wrong classification does not
        // also spoil this check.
        EXPECT_EQ(parser.FormatNumber(c.text, c.format, "SQL"), c.plain) << c.text;
    }
    EXPECT_EQ(NumberFormatName(TNumberFormat::nfNethedland), "nfNethedland");
    EXPECT_EQ(NumberFormatName(TNumberFormat::nfNormal), "nfNormal");
}

TEST(NumberFormatParser, RegionalFormFollowsTheDecimalSeparator) {
    {
        // The inner block ends this guard before the next one starts, so the two separators never
        // overlap.
        TRegionalSettingsGuard comma(WithDecimalSeparator(","));
        TNumberFormatParser parser;
        // Under a decimal comma three digits after the comma are a fraction too.
        EXPECT_EQ(parser.DetectFormat("1,234"), TNumberFormat::nfNethedland);
        EXPECT_EQ(parser.FormatNumber("1,234", TNumberFormat::nfNethedland, "DB"), "1,234");
        EXPECT_EQ(parser.FormatNumber("1,234", TNumberFormat::nfNethedland, "SQL"), "1.234");
        EXPECT_EQ(parser.FormatNumber("3.5", TNumberFormat::nfNormal, "DB"), "3,5");
        EXPECT_EQ(parser.FormatNumber("3.5", TNumberFormat::nfNormal, "SQL"), "3.5");
    }
    {
        // A separator that occurs in none of the inputs shows that the character is really
        // replaced: "1,234.5" loses its group comma and its dot becomes an apostrophe.
        TRegionalSettingsGuard other(WithDecimalSeparator("'"));
        TNumberFormatParser parser;
        EXPECT_EQ(parser.FormatNumber("1,234.5", TNumberFormat::nfNormal, "DB"), "1234'5");
        EXPECT_EQ(parser.FormatNumber("12,5", TNumberFormat::nfNethedland, "DB"), "12'5");
        EXPECT_EQ(parser.FormatNumber("1,234.5", TNumberFormat::nfNormal, "SQL"), "1234.5");
    }
}

// Leading zeros do not count towards the limit, so a long text can still be a small number such as
// 255.
TEST(NumberFormatParser, HexadecimalBeyondSixtyFourBitsFails) {
    TNumberFormatParser parser;
    EXPECT_EQ(parser.FormatNumber("0000000000000000FF", TNumberFormat::nfHex, "SQL"), "255");
    try {
        parser.FormatNumber("1FFFFFFFFFFFFFFFF", TNumberFormat::nfHex, "SQL");
        FAIL() << "17 significant digits";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1FFFFFFFFFFFFFFFF' is not a valid hexadecimal integer value");
    }
    // A column classified from its first value may hold other texts later.
    EXPECT_THROW(parser.FormatNumber("12.5", TNumberFormat::nfHex, "SQL"), EConvertError);
}
