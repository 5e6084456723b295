/*
 * Cuts date texts into pieces and joins them in another order, without checking that the pieces
 * form a real date. Searches for separators and white space work on bytes, while Length and Copy
 * count UTF-16 units, so their positions agree only as long as the text is ASCII. The functions at
 * the end build on DatePart, TimePart and Copy, and no state is kept between calls.
 */
#include "engine/UDateValueText.h"

#include <cctype>

#include "platform/UStrUtil.h"

namespace DateValueText {

using StrUtil::ReplaceAll;
using StrUtil::ReplaceFirst;

size_t Length(const std::string& value) {
    return StrUtil::Utf16Length(value);
}

std::string Copy(const std::string& value, size_t start, size_t count) {
    return StrUtil::Utf16Copy(value, start, count);
}

std::string DatePart(const std::string& value) {
    return Before(value, " ");
}
std::string TimePart(const std::string& value) {
    return After(value, " ");
}

std::string Before(const std::string& value, const std::string& separator) {
    return value.substr(0, value.find(separator));
}

std::string After(const std::string& value, const std::string& separator) {
    size_t pos = value.find(separator);
    // The missing separator is tested first because npos plus a one-byte separator wraps to 0,
    // which would return the whole text.
    return pos == std::string::npos ? std::string() : value.substr(pos + separator.size());
}

namespace {
bool IsSpace(char c) {
    // The cast is needed because isspace is undefined for negative char values, which bytes of
    // UTF-8 text can be.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
}  // namespace

std::vector<std::string> Words(const std::string& value) {
    std::vector<std::string> words;
    for (size_t i = 0; i < value.size();) {
        while (i < value.size() && IsSpace(value[i])) ++i;
        size_t start = i;
        while (i < value.size() && !IsSpace(value[i])) ++i;
        // Trailing white space ends the scan with i equal to start; the test keeps that empty word
        // out.
        if (i > start) words.push_back(value.substr(start, i - start));
    }
    return words;
}

std::string AfterWords(const std::string& value, size_t count) {
    size_t i = 0;
    while (i < value.size() && IsSpace(value[i])) ++i;
    // Each round passes one word and the white space behind it, so "a b c" with count 2 gives "c".
    // With too few words i stops at the end and the result is empty.
    for (size_t n = 0; n < count && i < value.size(); ++n) {
        while (i < value.size() && !IsSpace(value[i])) ++i;
        while (i < value.size() && IsSpace(value[i])) ++i;
    }
    return value.substr(i);
}

std::string PadOneDigitNumbers(const std::string& value) {
    std::string result;
    for (size_t i = 0; i < value.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(value[i])) != 0;
        // Both ends of the text count as non-digits. In "5/12" the 5 stands alone and becomes
        // "05", while the 1 and the 2 are neighbours and stay.
        bool alone =
            digit && (i == 0 || !std::isdigit(static_cast<unsigned char>(value[i - 1]))) &&
            (i + 1 == value.size() || !std::isdigit(static_cast<unsigned char>(value[i + 1])));
        if (alone) result += '0';
        result += value[i];
    }
    return result;
}

std::string DayMonthYearToIso(const std::string& value, char separator) {
    std::vector<std::string> parts = StrUtil::Split(DatePart(value), separator);
    // Also keeps the indexes below in range; a value that does not split into three parts comes
    // back unchanged.
    if (parts.size() < 3) return value;
    std::string result = parts[2] + "-" + parts[1] + "-" + parts[0];
    // The test avoids a trailing blank on a pure date. "31.12.2024 10:30" split at '.' gives
    // "2024-12-31 10:30".
    if (value.find(' ') != std::string::npos) result += " " + TimePart(value);
    return result;
}

std::string CompactDateTimeToIso(const std::string& value) {
    // Positions are fixed, so "20240131093000" gives "2024-01-31 09:30:00".
    return Copy(value, 1, 4) + "-" + Copy(value, 5, 2) + "-" + Copy(value, 7, 2) + " " +
           Copy(value, 9, 2) + ":" + Copy(value, 11, 2) + ":" + Copy(value, 13, 2);
}

std::string YearMonthToFirstDay(const std::string& value) {
    return Copy(value, 1, 4) + "-" + Copy(value, 5, 2) + "-01";
}

std::string DottedDateTimeToSlashColon(const std::string& value) {
    // The value is split at the blank first because the dot becomes a different sign on each side:
    // "03.15.2024 10.30.00" gives "03/15/2024 10:30:00".
    return ReplaceAll(DatePart(value), ".", "/") + " " + ReplaceAll(TimePart(value), ".", ":");
}

std::string ColonDateToDash(const std::string& value) {
    // Only the date part is replaced, as the colons of the time part must stay.
    return ReplaceAll(DatePart(value), ":", "-") + " " + TimePart(value);
}

}  // namespace DateValueText
