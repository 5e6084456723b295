/*
 * Spells catalogue formats as MySQL patterns and reshapes the values that such a pattern could not
 * read as they stand. ToDBFormat replaces tokens, and ToFunctionFormat then removes or moves the
 * parts that have no usable specifier. ConvertNativeValue and PostProcessValue make the matching
 * changes to the value, so a change on one side needs its counterpart on the other.
 */
#include "engine/UMysqlDateFormatParser.h"

#include "engine/UDateValueText.h"

using namespace DateValueText;
using StrUtil::ReplaceAll;

std::string TMysqlDateFormatParser::ToDBFormat(const std::string& format) const {
    // Longer tokens stand before their own beginnings: with yy ahead of yyyy, a four-digit year
    // would come out as %y%y, and hh ahead of hh24 would leave a stray 24.
    static const std::pair<const char*, const char*> tokens[] = {
        {"yyyy", "%Y"}, {"yy", "%y"}, {"mm", "%m"}, {"mon", "%M"}, {"dy", "%w"}, {"dd", "%d"},
        {"hh24", "%H"}, {"hh", "%h"}, {"mi", "%i"}, {"ss", "%s"},  {"AM", "%p"}};
    std::string result = format;
    for (const auto& [token, spelling] : tokens) result = ReplaceAll(result, token, spelling);
    result = ReplaceFractionRuns(result, [](size_t) { return std::string("%f"); });
    // Where the replaced run already had a percent sign in front, it is now doubled; this puts it
    // back to one.
    return ReplaceAll(result, "%%f", "%f");
}

std::string TMysqlDateFormatParser::ToFunctionFormat(const std::string& format,
                                                     TFieldType /*fieldType*/) const {
    std::string result = ResolveIsoFormat(format);
    result = ReplaceAll(result, "Excel DateTime", "%Y-%m-%d %H:%i:%s");
    result = ReplaceAll(result, "Excel Date", "%Y-%m-%d");
    result = ReplaceAll(result, "Excel Time", "%H:%i:%s");
    // Follows ConvertNativeValue, which moves the AM/PM word of such values behind the time.
    result = ReplaceAll(result, "%p %h:%i:%s", "%h:%i:%s %p");
    // The zone with its leading blank comes before the bare zone, so no blank is left behind.
    for (const char* unsupported : {" TZR", "TZR", "GMT,", "%w,", "%w "})
        result = ReplaceAll(result, unsupported, "");
    return StrUtil::Trim(result);
}

void TMysqlDateFormatParser::FillNativeFormats(TTextSet& nativeFormats) const {
    for (const TDateFormatEntry& entry : TDateFormatCatalogue::Instance().Entries())
        if (entry.Format.find("TZR") != std::string::npos) nativeFormats.insert(entry.Format);
    for (const char* format : {"yyyy-mm-dd hh24:mi:ss.fffffff", "yyyy/mm/dd AM hh:mi:ss",
                               "yyyy-mm-dd AM hh:mi:ss", "dy, dd mon yyyy"})
        nativeFormats.insert(format);
}

void TMysqlDateFormatParser::ConvertNativeValue() {
    auto is = [this](const char* format) { return StrUtil::SameText(ResolvedFormat, format); };
    if (is("yyyy-mm-dd hh24:mi:ss.fffffff")) {
        // MySQL keeps six fraction digits.
        if (!Value.empty()) Value.pop_back();
    } else if (is("yyyy-mm-dd hh24:mi:ss.fffffff TZR")) {
        // The zone has to go first, with the blank before it, or the character dropped below would
        // not be the seventh fraction digit.
        StripTimeZone();
        Value = StrUtil::Trim(Value);
        if (!Value.empty()) Value.pop_back();
    } else if (is("yyyy/mm/dd AM hh:mi:ss") || is("yyyy-mm-dd AM hh:mi:ss")) {
        std::string rest = After(Value, " ");
        if (!rest.empty())
            Value = DatePart(Value) + " " + After(rest, " ") + " " + Before(rest, " ");
    } else if (is("dy mon dd hh24:mi:ss TZR yyyy")) {
        // Swaps the last two words, so 10:20:30 +0800 2024 becomes 10:20:30 2024 +0800. The zone
        // then stands at the end for StripTimeZone, and the year follows the time as in the
        // pattern without its zone.
        size_t yearAt = Value.rfind(' ');
        size_t zoneAt = yearAt == std::string::npos ? yearAt : Value.rfind(' ', yearAt - 1);
        if (zoneAt != std::string::npos)
            Value = Value.substr(0, zoneAt) + Value.substr(yearAt) +
                    Value.substr(zoneAt, yearAt - zoneAt);
    }
}

void TMysqlDateFormatParser::PostProcessValue() {
    TranslateMonthWords();
    TranslateAmPmWords();
    UnwrapIsoDate();
    StripTimeZone();
    StripDayName();
}
