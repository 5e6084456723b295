/*
 * Checks the locale settings and the decision whether a number's text survives as a double.
 * RegionalStrToFloat produces the double, and FloatKeepsRegionalNumber then compares it with the
 * text, so text can be readable as a number and still not be kept. Both follow the decimal
 * separator of the current settings, which the last part replaces and then restores.
 */
#include <gtest/gtest.h>

#include "platform/URegionalSettings.h"

TEST(RegionalSettings, TheCLocaleAndUnknownLocalesGiveEnglish) {
    for (const char* name : {"C", "no_SUCH.locale"}) {
        TRegionalSettings settings = TRegionalSettings::FromLocale(name);
        EXPECT_EQ(settings.DecimalSeparator, ".") << name;
        EXPECT_EQ(settings.TimeSeparator, ":") << name;
        // Month names are indexed from 0, so index 2 is March.
        EXPECT_EQ(settings.ShortMonthNames[2], "Mar") << name;
        EXPECT_EQ(settings.TimeAMString, "AM") << name;
        EXPECT_EQ(settings.TimePMString, "PM") << name;
    }
}

// A number cell keeps a value only when the double holds the value's own number.
TEST(RegionalSettings, FloatKeepsRegionalNumberOnlyWhenTheDoubleHoldsTheDigits) {
    const struct {
        const char* text;
        bool kept;
    } cases[] = {
        {"0", true},
        {"-0", true},
        {"42", true},
        {" +7 ", true},
        {"0.1", true},
        {"1.50", true},
        {"0.1000000000", true},
        {"-12.25", true},
        {"1e+300", true},
        {"1.5E-7", true},
        {"9007199254740991", true},      // 2^53 - 1
        {"9007199254740992", true},      // 2^53
        {"9007199254740994", true},      // 2^53 + 2, a double
        {"-9223372036854775808", true},  // -2^63, a double
        {"1180591620717411303424", true},  // 2^70 in all its digits
        {"3.4028235e+38", true},
        {"999999999999999", true},     // 15 digits, the most read without a second look
        {"0.00000000000001", true},
        {"-98765.4321098765", true},
        {"9007199254740993", false},  // 2^53 + 1 becomes ...992
        {"1234567890123456789", false},
        {"9223372036854775807", false},  // 2^63 - 1 becomes 2^63
        {"12345678901234567890.123456789", false},
        {"0.12345678901234567890", false},
        {"1e-400", false},  // underflows to 0
        {"1e400", false},   // overflows
        {"nan", false},
        {"inf", false},
    };
    for (const auto& c : cases) {
        std::optional<double> value = RegionalStrToFloat(c.text);
        // Every text in the table must convert, even 1e400 and nan, so that a false below comes
        // from the comparison and not from a failed read.
        ASSERT_TRUE(value) << c.text;
        // Being kept does not require an exact double: 0.1 has none, but its digits come back from
        // the nearest one. The twenty decimals of 0.12345678901234567890 are more than a double
        // can give back.
        EXPECT_EQ(FloatKeepsRegionalNumber(c.text, *value), c.kept) << c.text;
    }
    EXPECT_FALSE(FloatKeepsRegionalNumber("0.1", 0.2));  // not the text's double

    // The current settings are shared with other tests, so they are put back at the end. The
    // checks in between are EXPECT and not ASSERT, because a failing ASSERT would return before
    // the restore.
    TRegionalSettings saved = TRegionalSettings::Current();
    TRegionalSettings comma = saved;
    comma.DecimalSeparator = ",";
    TRegionalSettings::SetCurrent(comma);
    EXPECT_TRUE(FloatKeepsRegionalNumber("1,50", 1.5));
    EXPECT_FALSE(FloatKeepsRegionalNumber("0,12345678901234567890", 0.12345678901234568));
    EXPECT_FALSE(FloatKeepsRegionalNumber("1.5", 1.5));  // not a number under that setting
    EXPECT_FALSE(RegionalStrToFloat("1.5"));
    // A whole number contains no separator, so it reads the same under the comma setting.
    EXPECT_EQ(RegionalStrToFloat("-15"), -15.0);
    TRegionalSettings::SetCurrent(saved);
}
