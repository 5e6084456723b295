/*
 * Spells formats as PostgreSQL patterns and drops the zone from both the pattern and the value, so
 * that the two still match.
 */
#include "engine/UPostgresDateFormatParser.h"

using StrUtil::ReplaceAll;

std::string TPostgresDateFormatParser::ToDBFormat(const std::string& format) const {
    // Up to three f letters mean milliseconds, more mean microseconds: fff gives MS, ffffff gives
    // US.
    std::string result =
        ReplaceFractionRuns(format, [](size_t n) { return std::string(n < 4 ? "MS" : "US"); });
    return StrUtil::ToUpper(QuoteLiteralT(result, format));
}

std::string TPostgresDateFormatParser::ToFunctionFormat(const std::string& format,
                                                        TFieldType /*fieldType*/) const {
    std::string result = format;
    // A spelled format is spelled once more here: a quoted T comes out quoted twice.
    if (StrUtil::ToUpper(format).find("EXCEL") == std::string::npos)
        result = ResolveIsoFormat(format);
    result = ReplaceExcelWords(result);
    // The form with a leading blank goes first, so no blank stays at the end.
    return ReplaceAll(ReplaceAll(result, " TZR", ""), "TZR", "");
}

void TPostgresDateFormatParser::PostProcessValue() {
    TranslateAmPmWords();
    TranslateMonthWords();
    UnwrapIsoDate();
    StripTimeZone();
}
