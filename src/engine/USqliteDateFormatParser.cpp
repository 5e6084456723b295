#include "engine/USqliteDateFormatParser.h"

#include <charconv>

namespace {
// SQLite's date functions read two-digit months, days and times only.
std::string TwoDigits(const std::string& part) {
    return part.size() == 1 ? "0" + part : part;
}

void Append(std::string& text, const std::string& part, const char* separator) {
    if (part.empty()) return;
    if (!text.empty()) text += separator;
    text += part;
}

// The hour on the 24-hour clock; the text unchanged when it is no number.
std::string Hour24(const std::string& hour, const TDateTextParts& parts) {
    int value = 0;
    auto [end, error] = std::from_chars(hour.data(), hour.data() + hour.size(), value);
    if (hour.empty() || error != std::errc() || end != hour.data() + hour.size()) return hour;
    if (parts.Afternoon && value < 12) value += 12;
    if (parts.Morning && value == 12) value = 0;
    return std::to_string(value);
}
}  // namespace

void TSqliteDateFormatParser::FillNativeFormats(TTextSet& nativeFormats) const {
    for (const TDateFormatEntry& entry : TDateFormatCatalogue::Instance().Entries()) {
        const std::string& f = entry.Format;
        if (f != "Excel Time" && f != "Excel Date" && f != "Excel DateTime" && f != "yyyymm")
            nativeFormats.insert(f);
    }
}

void TSqliteDateFormatParser::ConvertNativeValue() {
    if (StrUtil::SameText(ResolvedFormat, "ISODate")) return;
    TranslateAmPmWords();
    TranslateMonthWords();
    TDateTextParts parts;
    // Upper case as in detection, so that "t" and "z" read like "T" and "Z".
    if (!MatchDateParts(StrUtil::ToUpper(Value), ResolvedFormat, parts)) return;
    std::string date, time;
    Append(date, parts.Year, "-");
    Append(date, TwoDigits(parts.Month), "-");
    Append(date, TwoDigits(parts.Day), "-");
    Append(time, TwoDigits(Hour24(parts.Hour, parts)), ":");
    Append(time, TwoDigits(parts.Minute), ":");
    Append(time, TwoDigits(parts.Second), ":");
    if (!parts.Fraction.empty()) time += "." + parts.Fraction;
    Value = date;
    Append(Value, time, " ");
}

void TSqliteDateFormatParser::PostProcessValue() {
    Value = StrUtil::Trim(Value);
}
