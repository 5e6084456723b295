/*
 * Turns format texts and date values into what DB2 patterns can read. Zone, T and trailing Z are
 * dealt with in the same order for the format and for the value, so the two keep the same shape.
 */
#include "engine/UDB2DateFormatParser.h"

using StrUtil::ReplaceAll;

std::string TDB2DateFormatParser::ToDBFormat(const std::string& format) const {
    return StrUtil::ToUpper(
        ReplaceFractionRuns(format, [](size_t n) { return "FF" + std::to_string(n); }));
}

std::string TDB2DateFormatParser::ToFunctionFormat(const std::string& format,
                                                   TFieldType /*fieldType*/) const {
    std::string result = ReplaceExcelWords(ResolveIsoFormat(format));
    // The zone goes before the T is replaced; otherwise, in a format without an earlier T, the T
    // of TZR would be taken.
    result = ReplaceAll(ReplaceAll(result, " TZR", ""), "TZR", "");
    result = StrUtil::ReplaceFirst(result, "T", " ");
    if (!result.empty() && result.back() == 'Z') result.pop_back();
    return result;
}

void TDB2DateFormatParser::PostProcessValue() {
    TranslateAmPmWords();
    TranslateMonthWords();
    UnwrapIsoDate();
    StripTimeZone();
    ReplaceTWithBlank();
    StripTrailingZ();
}
