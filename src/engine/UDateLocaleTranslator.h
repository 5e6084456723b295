#pragma once
// Turns the regional words of date values (month names, morning/afternoon words) into the
// English words and month numbers the database functions understand.
#include <array>
#include <string>

class TDateLocaleTranslator {
public:
    // Takes the words of the regional settings in force.
    TDateLocaleTranslator();

    std::array<std::string, 2> AmPmWords;
    std::array<std::string, 12> LocalMonthNames;
    std::array<std::string, 12> EnglishMonths;

    // The text holds the regional morning or afternoon word.
    bool HasAmPmWord(const std::string& text) const;
    // The text holds one of the twelve regional short month names.
    bool HasMonthName(const std::string& text) const;
    // The first regional morning word becomes "AM", then the first afternoon word "PM".
    std::string TranslateAmPm(const std::string& text) const;
    // For months 1 to 12, the first regional short name becomes the English abbreviation.
    std::string TranslateMonthNames(const std::string& text) const;
    // TranslateMonthNames, then the text lower-cased and the first English abbreviation of
    // each month replaced by its number without leading zero ("mar" gives "3").
    std::string MonthNamesToNumbers(const std::string& text) const;
};
