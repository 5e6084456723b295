/*
 * Recognises how a number is written and rewrites it with a decimal point, or with the regional
 * separator when the target asks for that. DetectFormat tests the text in a fixed order and the
 * first match wins. FormatNumber takes the detected kind, undoes that notation, then applies the
 * regional separator and strips quotes and blanks. Both depend on LocaleDecimalSeparator, so it
 * should not change between the two calls for one text.
 */
#include "engine/UNumberFormatParser.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "platform/UExceptions.h"
#include "platform/URegionalSettings.h"
#include "platform/UStrUtil.h"

using StrUtil::ReplaceAll;

namespace {
bool EndsWith(const std::string& text, char c) {
    return !text.empty() && text.back() == c;
}

// Gives an empty text when the marker is absent, which FormatNumber then passes on as the number.
std::string TextAfter(const std::string& text, const std::string& marker) {
    size_t pos = text.find(marker);
    return pos == std::string::npos ? std::string() : text.substr(pos + marker.size());
}

// The text after the wrapper "NumberInt(" or "NumberLong(" with one final ")" removed.
std::string Unwrapped(const std::string& text, const std::string& wrapper) {
    std::string inner = TextAfter(text, wrapper);
    if (EndsWith(inner, ')')) inner.pop_back();
    return inner;
}

// Lower-case letters do not count, so "FF" is hexadecimal and "ff" is not.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// A 64-bit two's-complement value read from hexadecimal digits, written as a double with 15
// significant digits in the shortest general form ("255", "-1", "9.22337203685478E18").
std::string HexToNumber(const std::string& text) {
    auto invalid = [&] {
        return EConvertError(fmt::format("'{}' is not a valid hexadecimal integer value", text));
    };
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsHexDigit)) throw invalid();
    size_t first = text.find_first_not_of('0');
    // Leading zeros are not counted, so a longer text passes if at most 16 significant digits
    // remain; a text of zeros alone has no first digit and gives 0.
    if (first != std::string::npos && text.size() - first > 16) throw invalid();
    uint64_t bits = 0;
    // Each digit moves the earlier ones up four bits: FF gives 15, then 15 * 16 + 15 = 255.
    for (char c : text) bits = bits << 4 | static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    // The signed cast comes before the double, so sixteen F digits give -1 and not a huge positive
    // number.
    std::string result = fmt::format("{:.15G}", static_cast<double>(static_cast<int64_t>(bits)));
    // An exponent is written without "+" and leading zeros.
    size_t e = result.find('E');
    if (e != std::string::npos) {
        std::string exponent = result.substr(e + 1);
        bool negative = exponent.front() == '-';
        // With 15 significant digits an exponent appears only from 1E15 upwards, so a nonzero
        // digit is sure to be found: +18 becomes 18.
        exponent = exponent.substr(exponent.find_first_not_of("+-0"));
        result = result.substr(0, e + 1) + (negative ? "-" : "") + exponent;
    }
    return result;
}

// One pair of enclosing quotes removed.
std::string Unquoted(const std::string& text, char quote) {
    // The size test keeps a lone quote character from counting as both ends of a pair.
    if (text.size() >= 2 && text.front() == quote && text.back() == quote)
        return text.substr(1, text.size() - 2);
    return text;
}
}  // namespace

std::string NumberFormatName(TNumberFormat format) {
    // Indexed by the enum's value, so the names must stay in the order of TNumberFormat.
    static const char* const names[] = {"nfUndefined", "nfNethedland", "nfBoolean",    "nfHex",
                                        "nfDollar",    "nfNumberInt",  "nfNumberLong", "nfNormal"};
    return names[static_cast<int>(format)];
}

TNumberFormatParser::TNumberFormatParser()
    : LocaleDecimalSeparator(TRegionalSettings::Current().DecimalSeparator) {}

TNumberFormat TNumberFormatParser::DetectFormat(const std::string& text) const {
    if (EndsWith(text, '-')) return TNumberFormat::nfNethedland;
    size_t comma = text.find(',');
    if (comma != std::string::npos) {
        std::string after = text.substr(comma + 1);
        // Three characters after the first comma may be a thousands group: 1,234 counts as a
        // decimal comma only in a comma locale, while 0,125 does everywhere. With another length a
        // second comma decides: 12,5 is a decimal comma, 1,234,567 is not.
        bool nethedland = StrUtil::Utf16Length(after) == 3
                              ? text.substr(0, comma) == "0" || LocaleDecimalSeparator == ","
                              : after.find(',') == std::string::npos;
        if (!after.empty() && nethedland) return TNumberFormat::nfNethedland;
    }
    std::string trimmed = StrUtil::Trim(text);
    std::string word = StrUtil::ToLower(trimmed);
    for (const char* boolean : {"true", "false", "y", "n", "yes", "no", "是", "否"})
        if (word == boolean) return TNumberFormat::nfBoolean;
    // At least one letter is required, otherwise a plain 123 would be read as hexadecimal.
    if (!text.empty() && std::all_of(text.begin(), text.end(), IsHexDigit) &&
        std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A'; }))
        return TNumberFormat::nfHex;
    if (trimmed.rfind("$", 0) == 0 || trimmed.rfind("US$", 0) == 0) return TNumberFormat::nfDollar;
    if (trimmed.rfind("NumberInt", 0) == 0) return TNumberFormat::nfNumberInt;
    if (trimmed.rfind("NumberLong", 0) == 0) return TNumberFormat::nfNumberLong;
    return TNumberFormat::nfNormal;
}

std::string TNumberFormatParser::FormatNumber(const std::string& text, TNumberFormat format,
                                              const std::string& target) const {
    bool regional = StrUtil::SameText(target, kRegionalTarget);
    bool commaLocale = LocaleDecimalSeparator == ",";
    std::string result = text;
    switch (format) {
        case TNumberFormat::nfNethedland:
            // The text already has the regional form and is kept, including a minus at its end.
            if (regional && commaLocale) break;
            if (EndsWith(result, '-')) result = "-" + result.substr(0, result.find('-'));
            // The dots go before the comma turns into one, or the new decimal point would be
            // removed too: 1.234,56- becomes -1.234,56, then -1234,56, then -1234.56.
            result = ReplaceAll(ReplaceAll(result, ".", ""), ",", ".");
            break;
        case TNumberFormat::nfBoolean: {
            std::string word = StrUtil::ToLower(StrUtil::Trim(text));
            // Words outside this list give 0, not only the negative ones.
            result = word == "true" || word == "y" || word == "yes" || word == "是" ? "1" : "0";
            break;
        }
        case TNumberFormat::nfHex:
            result = HexToNumber(text);
            break;
        case TNumberFormat::nfDollar:
            // Searching for the sign alone covers both prefixes: $12.50 and US$12.50 give 12.50.
            result = TextAfter(text, "$");
            break;
        case TNumberFormat::nfNumberInt:
            result = Unwrapped(text, "NumberInt(");
            break;
        case TNumberFormat::nfNumberLong:
            result = Unwrapped(text, "NumberLong(");
            break;
        case TNumberFormat::nfNormal:
        case TNumberFormat::nfUndefined:
            // In plain form commas are taken as thousands separators, so 1,234,567 becomes
            // 1234567.
            result = regional && commaLocale ? ReplaceAll(result, ".", ",")
                                             : ReplaceAll(result, ",", "");
            break;
    }
    // A comma locale has been dealt with in the switch, so this serves other separators; a blank
    // one leaves the point in place.
    std::string blank = StrUtil::Trim(LocaleDecimalSeparator);
    if (regional && !commaLocale && !blank.empty())
        result = ReplaceAll(result, ".", LocaleDecimalSeparator);
    return StrUtil::Trim(Unquoted(Unquoted(result, '\''), '"'));
}
