/*
 * Swaps the regional month and AM/PM words in date texts for English words or month numbers by
 * plain substring search. The constructor copies the words of the current regional settings once,
 * and the tests and translations work from those copies, so a later change of settings does not
 * reach an existing object. The translations return a changed copy.
 */
#include "engine/UDateLocaleTranslator.h"

#include "platform/URegionalSettings.h"
#include "platform/UStrUtil.h"

namespace {
bool Contains(const std::string& text, const std::string& word) {
    // find reports position 0 for an empty word, so without the first test a region with no AM/PM
    // words would match every text.
    return !word.empty() && text.find(word) != std::string::npos;
}
}  // namespace

TDateLocaleTranslator::TDateLocaleTranslator()
    : EnglishMonths{"jan", "feb", "mar", "apr", "may", "jun",
                    "jul", "aug", "sep", "oct", "nov", "dec"} {
    const TRegionalSettings& settings = TRegionalSettings::Current();
    AmPmWords = {settings.TimeAMString, settings.TimePMString};
    LocalMonthNames = settings.ShortMonthNames;
}

bool TDateLocaleTranslator::HasAmPmWord(const std::string& text) const {
    return Contains(text, AmPmWords[0]) || Contains(text, AmPmWords[1]);
}

bool TDateLocaleTranslator::HasMonthName(const std::string& text) const {
    for (const std::string& name : LocalMonthNames)
        if (Contains(text, name)) return true;
    return false;
}

std::string TDateLocaleTranslator::TranslateAmPm(const std::string& text) const {
    std::string result = text;
    if (!AmPmWords[0].empty()) result = StrUtil::ReplaceFirst(result, AmPmWords[0], "AM");
    if (!AmPmWords[1].empty()) result = StrUtil::ReplaceFirst(result, AmPmWords[1], "PM");
    return result;
}

std::string TDateLocaleTranslator::TranslateMonthNames(const std::string& text) const {
    std::string result = text;
    for (size_t i = 0; i < 12; ++i)
        if (!LocalMonthNames[i].empty())
            result = StrUtil::ReplaceFirst(result, LocalMonthNames[i], EnglishMonths[i]);
    return result;
}

std::string TDateLocaleTranslator::MonthNamesToNumbers(const std::string& text) const {
    // The regional names are replaced before lower-casing, while they still have the case of the
    // settings; EnglishMonths is in lower case and needs the lowered text. With "Mar" as the
    // regional name, "05-Mar-2024" becomes "05-mar-2024" and then "05-3-2024".
    std::string result = StrUtil::ToLower(TranslateMonthNames(text));
    for (size_t i = 0; i < 12; ++i)
        result = StrUtil::ReplaceFirst(result, EnglishMonths[i], std::to_string(i + 1));
    return result;
}
