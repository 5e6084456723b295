#include "platform/URegionalSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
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

namespace {
// The text with blanks and a leading "+" gone and the regional separator made "."; none when
// the separator is not "." and the text holds a "." of its own.
std::optional<std::string> PlainNumberText(std::string_view text) {
    std::string plain = StrUtil::Trim(text);
    const std::string& separator = TRegionalSettings::Current().DecimalSeparator;
    if (separator != "." && !separator.empty()) {
        if (plain.find('.') != std::string::npos) return std::nullopt;
        plain = StrUtil::ReplaceAll(plain, separator, ".");
    }
    if (!plain.empty() && plain.front() == '+') plain.erase(0, 1);
    return plain;
}

// A decimal number as sign, significant digits (no leading or trailing zeros) and the power
// of ten of the last digit; zero has no digits and no sign.
struct TDecimal {
    bool Negative = false;
    std::string Digits;
    long long Exponent = 0;
    bool operator==(const TDecimal&) const = default;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads [-]digits[.digits][e[+|-]digits] and nothing else.
std::optional<TDecimal> ParseDecimal(std::string_view text) {
    TDecimal result;
    size_t pos = 0;
    if (pos < text.size() && text[pos] == '-') {
        result.Negative = true;
        ++pos;
    }
    std::string digits;
    long long exponent = 0;
    bool anyDigit = false;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos, anyDigit = true) digits += text[pos];
    if (pos < text.size() && text[pos] == '.') {
        for (++pos; pos < text.size() && IsDigit(text[pos]); ++pos, anyDigit = true) {
            digits += text[pos];
            --exponent;
        }
    }
    if (!anyDigit) return std::nullopt;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool negative = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            negative = text[pos++] == '-';
        if (pos == text.size() || !IsDigit(text[pos])) return std::nullopt;
        // Beyond any double's range either way; the cap keeps the sum from overflowing.
        long long power = 0;
        for (; pos < text.size() && IsDigit(text[pos]); ++pos)
            power = std::min(power * 10 + (text[pos] - '0'), 1'000'000'000LL);
        exponent += negative ? -power : power;
    }
    if (pos != text.size()) return std::nullopt;
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return TDecimal{};
    size_t last = digits.find_last_not_of('0');
    exponent += static_cast<long long>(digits.size() - 1 - last);
    result.Digits = digits.substr(first, last - first + 1);
    result.Exponent = exponent;
    return result;
}

// A number as servers write them: an optional "-", then at most 15 digits with at most one
// point and nothing else, the point only where the regional separator is one. Such a text is
// read without a copy, and its double shows it again in all its digits: no two such texts (nor
// a shorter one) are nearer to each other than two doubles are.
bool IsShortPlainDecimal(std::string_view text) {
    size_t pos = !text.empty() && text.front() == '-' ? 1 : 0;
    size_t digits = 0;
    bool point = false;
    for (; pos < text.size(); ++pos) {
        if (IsDigit(text[pos]))
            ++digits;
        else if (text[pos] == '.' && !point)
            point = true;
        else
            return false;
    }
    if (digits == 0 || digits > 15) return false;
    if (!point) return true;
    const std::string& separator = TRegionalSettings::Current().DecimalSeparator;
    return separator == "." || separator.empty();
}
}  // namespace

namespace {
// The double of a text IsShortPlainDecimal accepts. A whole number (most are keys and counts)
// is read as an integer, which its double holds exactly.
double ShortPlainDecimalValue(std::string_view text) {
    int64_t whole = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (error == std::errc() && end == text.data() + text.size())
        return whole == 0 && text.front() == '-' ? -0.0 : static_cast<double>(whole);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}
}  // namespace

std::optional<double> RegionalStrToFloat(std::string_view text) {
    if (IsShortPlainDecimal(text)) return ShortPlainDecimalValue(text);
    std::optional<std::string> plainText = PlainNumberText(text);
    if (!plainText) return std::nullopt;
    const std::string& plain = *plainText;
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

bool FloatKeepsRegionalNumber(std::string_view text, double value) {
    if (!std::isfinite(value)) return false;
    if (IsShortPlainDecimal(text)) return RegionalStrToFloat(text) == value;
    std::optional<std::string> plain = PlainNumberText(text);
    if (!plain) return false;
    std::optional<TDecimal> given = ParseDecimal(*plain);
    if (!given) return false;
    // The shortest text that reads back as value, in scientific and in positional notation;
    // the positional one of a whole number names the double exactly (2^63 in all its digits),
    // which a scientific one of 17 digits cannot.
    char buffer[400];
    for (std::chars_format format : {std::chars_format::general, std::chars_format::fixed}) {
        auto [end, error] = format == std::chars_format::general
                                ? std::to_chars(buffer, buffer + sizeof buffer, value)
                                : std::to_chars(buffer, buffer + sizeof buffer, value, format);
        if (error != std::errc()) continue;
        std::optional<TDecimal> shown = ParseDecimal(std::string_view(buffer, end - buffer));
        if (shown && *shown == *given) return true;
    }
    return false;
}

std::optional<TRegionalNumber> RegionalStrToKeptFloat(std::string_view text) {
    // A short plain decimal is always kept: its double shows all its digits again.
    if (IsShortPlainDecimal(text)) return TRegionalNumber{ShortPlainDecimalValue(text), true};
    std::optional<double> value = RegionalStrToFloat(text);
    if (!value) return std::nullopt;
    return TRegionalNumber{*value, FloatKeepsRegionalNumber(text, *value)};
}

std::string SystemLanguageName() {
    const char* locale = setlocale(LC_MESSAGES, nullptr);
    return locale && *locale ? locale : "C";
}
