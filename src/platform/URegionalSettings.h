#pragma once
// The user's regional settings that reading and writing dates and numbers depend on: decimal
// separator, time separator, short month names and the morning/afternoon words. Read once
// from the user's locale (LC_NUMERIC, LC_TIME); English/C when none is set. Tests fix them.
#include <array>
#include <optional>
#include <string>
#include <string_view>

struct TRegionalSettings {
    std::string DecimalSeparator = ".";
    std::string TimeSeparator = ":";
    std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";

    // The settings in force; the first call reads the user's locale.
    static const TRegionalSettings& Current();
    // Replaces the settings in force (tests; a start-up that wants fixed settings).
    static void SetCurrent(const TRegionalSettings& settings);
    // The settings of a named locale ("" = the user's environment); English/C for a locale the
    // system does not know, and for any text of it that is not valid UTF-8.
    static TRegionalSettings FromLocale(const std::string& name);
};

// A number written with the regional decimal separator (blanks around it and a sign allowed);
// none when the whole text is no number. "nan" and "inf" give those values, and a number too
// large for a double gives an infinity of its sign.
std::optional<double> RegionalStrToFloat(std::string_view text);

// Whether value, the double RegionalStrToFloat made of text, holds text's number for every
// reader of it: text is the same decimal number as the shortest text that reads back as
// value, in either notation (a whole number in positional notation is the double exactly).
// Kept: "0.1", "1.50", "9007199254740992", "-9223372036854775808". Not kept:
// "9007199254740993" (the double is ...992), "1234567890123456789", "0.12345678901234567890".
// False for NaN, infinities and texts of another form.
bool FloatKeepsRegionalNumber(std::string_view text, double value);

// RegionalStrToFloat and FloatKeepsRegionalNumber in one reading of the text, for writers that
// convert every value of a column: a number as servers write most of them is read once.
struct TRegionalNumber {
    double Value;
    bool Kept;
};
std::optional<TRegionalNumber> RegionalStrToKeptFloat(std::string_view text);

// The name of the system's default language as the platform spells it ("C", "en_US.UTF-8").
std::string SystemLanguageName();
