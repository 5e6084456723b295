/*
 * Builds Oracle format patterns and, where the column's type cannot take the pattern directly, a
 * whole conversion expression around the value. ToDBFormat spells the tokens; ToFunctionFormat
 * chooses between a bare pattern and an expression by looking for TZH:TZM and FF in that spelling.
 * The value side trims fractions to what the pattern accepts and replaces sysdate with a formatted
 * current time.
 */
#include "engine/UOracleDateFormatParser.h"

#include <cctype>

using StrUtil::ReplaceAll;

namespace {
const char* const kTimestampPattern = "YYYY-MM-DD HH24:MI:SS.FF6";
const char* const kDatePattern = "YYYY-MM-DD HH24:MI:SS";

// E read back through to_char into the column's own type.
std::string Converted(const std::string& expression, const char* function, const char* pattern) {
    return std::string(function) + "(to_char(" + expression + ",'" + pattern + "'),'" + pattern +
           "')";
}
}  // namespace

std::string TOracleDateFormatParser::ToDBFormat(const std::string& format) const {
    std::string result = ReplaceAll(format, "TZR", "TZH:TZM");
    // The number of f letters becomes the precision, so fff gives FF3.
    result = ReplaceFractionRuns(result, [](size_t n) { return "FF" + std::to_string(n); });
    result = QuoteLiteralT(result, format);
    result = ReplaceAll(result, "\"\"T\"\"", "\"T\"");
    // A closing Z is literal text and Oracle wants it in double quotes. The zone token was
    // respelled above and ends in M, so it does not trigger this.
    if (!result.empty() && result.back() == 'Z') result = ReplaceAll(result, "Z", "\"Z\"");
    return StrUtil::ToUpper(result);
}

std::string TOracleDateFormatParser::ToFunctionFormat(const std::string& format,
                                                      TFieldType fieldType) const {
    std::string f = format;
    if (StrUtil::ToUpper(format).find("EXCEL") == std::string::npos) f = ResolveIsoFormat(format);
    f = ReplaceExcelWords(f);
    bool timestamp = fieldType == TFieldType::TimeStamp;
    // In an expression the format is a string literal: a quote in it must not end it.
    const std::string literal = "'" + ReplaceAll(f, "'", "''") + "'";
    if (f.find("TZH:TZM") != std::string::npos) {
        // A column that stores the offset takes the pattern as it is; other types go through
        // TO_TIMESTAMP_TZ and back into their own type.
        if (fieldType == TFieldType::TimeStampOffset) return f;
        std::string expression = "TO_TIMESTAMP_TZ(ParamName," + literal + ")";
        return timestamp ? Converted(expression, "TO_TIMESTAMP", kTimestampPattern)
                         : Converted(expression, "TO_DATE", kDatePattern);
    }
    // TO_DATE has no element for fractions, so the text is read as a timestamp and then cut to
    // whole seconds.
    if (f.find("FF") != std::string::npos && !timestamp)
        return Converted("TO_TIMESTAMP(ParamName," + literal + ")", "TO_DATE", kDatePattern);
    return f;
}

void TOracleDateFormatParser::FillNativeFormats(TTextSet& nativeFormats) const {
    nativeFormats.insert("yyyy-mm-dd hh24:mi:ss.fffffff");
    nativeFormats.insert("yyyy-mm-dd hh24:mi:ss.fffffff TZR");
}

void TOracleDateFormatParser::ConvertNativeValue() {
    // Oracle takes at most six fraction digits: the seventh goes, a zone behind it stays.
    size_t dot = Value.rfind('.');
    if (dot == std::string::npos) return;
    size_t digits = 0;
    while (dot + 1 + digits < Value.size() &&
           std::isdigit(static_cast<unsigned char>(Value[dot + 1 + digits])))
        ++digits;
    // The seventh digit sits seven places after the dot: .1234567 +08:00 becomes .123456 +08:00.
    if (digits >= 7) Value.erase(dot + 7, 1);
}

void TOracleDateFormatParser::PostProcessValue() {
    TranslateAmPmWords();
    TranslateMonthWords();
    UnwrapIsoDate();
    if (!StrUtil::SameText(Value, "sysdate")) return;
    std::string pattern = GivenFormat.empty() ? "YYYY-MM-DD HH:NN:SS" : GivenFormat;
    // FormatDateTime writes minutes as NN. YYYY-MM-DD HH24:MI:SS.FF6 therefore becomes YYYY-MM-DD
    // HH:NN:SS.000000, with the fraction written as zeros.
    pattern = ReplaceAll(ReplaceAll(pattern, "MI", "NN"), "mi", "NN");
    pattern = ReplaceAll(ReplaceAll(pattern, "24", ""), "FF6", "000000");
    Value = FormatDateTime(pattern, TDateTime::Now());
}
