#include "platform/URegionalSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cstdlib>
#include <memory>

#include "platform/UStrUtil.h"

namespace {
TRegionalSettings& Settings() {
    static TRegionalSettings settings = TRegionalSettings::FromLocale("");
    return settings;
}

// Keeps the default unless the locale gives a non-empty UTF-8 text.
void Take(std::string& target, const char* text, bool allowEmpty = false) {
    if (!text || (!allowEmpty && !*text) || !StrUtil::IsValidUtf8(text)) return;
    target = text;
}
}  // namespace

const TRegionalSettings& TRegionalSettings::Current() {
    return Settings();
}

void TRegionalSettings::SetCurrent(const TRegionalSettings& settings) {
    Settings() = settings;
}

TRegionalSettings TRegionalSettings::FromLocale(const std::string& name) {
    TRegionalSettings result;
    // A locale object of its own: the process-wide C locale (and with it strtod) stays "C".
    std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)> locale(
        newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, name.c_str(), static_cast<locale_t>(0)),
        &freelocale);
    if (!locale) return result;
    Take(result.DecimalSeparator, nl_langinfo_l(RADIXCHAR, locale.get()));
    static const nl_item months[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                       ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    for (int i = 0; i < 12; ++i)
        Take(result.ShortMonthNames[i], nl_langinfo_l(months[i], locale.get()));
    // Many locales write the time in 24 hours and have no morning/afternoon words at all.
    Take(result.TimeAMString, nl_langinfo_l(AM_STR, locale.get()), true);
    Take(result.TimePMString, nl_langinfo_l(PM_STR, locale.get()), true);
    // The time separator is the character that follows the hour in the locale's time format.
    std::string timeFormat = nl_langinfo_l(T_FMT, locale.get());
    for (const char* hour : {"%H", "%I", "%k", "%l"}) {
        size_t pos = timeFormat.find(hour);
        if (pos != std::string::npos && pos + 2 < timeFormat.size() && timeFormat[pos + 2] != '%') {
            result.TimeSeparator = timeFormat.substr(pos + 2, 1);
            break;
        }
    }
    return result;
}

std::optional<double> RegionalStrToFloat(std::string_view text) {
    std::string plain = StrUtil::Trim(text);
    const std::string& separator = TRegionalSettings::Current().DecimalSeparator;
    if (separator != "." && !separator.empty()) {
        if (plain.find('.') != std::string::npos) return std::nullopt;
        plain = StrUtil::ReplaceAll(plain, separator, ".");
    }
    if (!plain.empty() && plain.front() == '+') plain.erase(0, 1);
    if (plain.empty()) return std::nullopt;
    double result = 0;
    auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), result);
    if (end != plain.data() + plain.size()) return std::nullopt;
    // Out of range: strtod gives the infinity of an overflow and the nearest value of an
    // underflow for the text from_chars has just accepted.
    if (error == std::errc::result_out_of_range) return std::strtod(plain.c_str(), nullptr);
    if (error != std::errc()) return std::nullopt;
    return result;
}

std::string SystemLanguageName() {
    const char* locale = setlocale(LC_MESSAGES, nullptr);
    return locale && *locale ? locale : "C";
}
