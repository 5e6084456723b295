#pragma once
#include "engine/UFieldType.h"
// The date-format parser of one database kind: detects the catalogue format of values, spells
// catalogue formats in the kind's pattern syntax, and turns a value into a text the kind's
// string-to-date function accepts. This base class serves a structure without a kind; one
// subclass per kind is created by its qualified name through the class registry.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/UDateFormatDetector.h"
#include "engine/UDateLocaleTranslator.h"
#include "platform/UDateTime.h"
#include "platform/UObject.h"
#include "platform/UStrUtil.h"

// Sample rows: each a list of texts in source column order.
using TSampleRows = std::vector<std::vector<std::string>>;

// The parts of a date value matched against its format, as texts; empty when absent.
struct TDateTextParts {
    std::string Year, Month, Day, Hour, Minute, Second, Fraction;
    bool Afternoon = false;  // the value names the afternoon ("PM")
    bool Morning = false;    // the value names the morning ("AM") in a format with that word
};

class TDateFormatParser : public TObject {
public:
    static constexpr const char* kAutoDetect = "Auto Detect";
    static constexpr const char* kCannotDetect = "CANNOT DETECT";
    static constexpr const char* kDetectPerRecord = "detect per record";

    // Native rearrangements of a kind, given as one rule per format.
    using TNativeRule = std::function<std::string(const std::string& value)>;
    using TNativeRules = std::map<std::string, TNativeRule, StrUtil::LessText>;

    TDateFormatParser();
    ~TDateFormatParser() override;

    // The kind's spelling of a catalogue format; the base keeps it.
    virtual std::string ToDBFormat(const std::string& format) const;
    // DetectFormat, then ToDBFormat; DefaultFormat when nothing is detected.
    virtual std::string DetectDBFormat(const std::string& value);
    // The pattern the kind's string-to-date function takes for a column of this format and
    // field type ("DateTime", "TimeStamp", "TimeStampOffset", ...); the base keeps the format.
    virtual std::string ToFunctionFormat(const std::string& format,
                                         TFieldType fieldType) const;

    // Forgets which formats were seen with regional month or morning/afternoon words.
    void ResetCaches();
    std::string DefaultFormat() const { return ToDBFormat("yyyy-mm-dd hh24:mi:ss"); }
    // ResetCaches, then the catalogue format of the value or "Cannot Detect".
    std::string DetectFormat(const std::string& value);
    // The format of the last non-empty text of the column; "CANNOT DETECT" without rows or
    // for a column beyond the first row. No spelling is applied.
    std::string DetectSampleFormat(const TSampleRows& rows, int column);
    // ToDBFormat of the format, with the full ISO form standing in for "ISODate".
    std::string ResolveIsoFormat(const std::string& format) const;
    // The value as the kind's string-to-date function takes it, for a format given as the
    // kind's spelling, a catalogue format or "Detect Per Record". Raises EConvertError for a
    // serial number that is no date-time.
    std::string FormatValue(const std::string& value, const std::string& format);
    // The date-time of a value of a catalogue format (or a spelling of one). Raises
    // EConvertError when the value does not fit the format or its parts are no valid
    // date-time: a value is never read as a date it does not state. `fraction`, when given,
    // receives the digits of the value's fraction of a second (empty without one).
    TDateTime ParseDate(const std::string& value, const std::string& format,
                        std::string* fraction = nullptr);
    // True when the value fits the pattern of the catalogue format (or spelling); false for a
    // format that is neither. A serial number fits each of the three spreadsheet formats.
    bool ValueFits(const std::string& value, const std::string& format) const;
    // True for a format whose values can be checked: a catalogue format or a spelling of one.
    bool IsKnownFormat(const std::string& format) const;
    // Values of the server's date kinds that no format reads and that must keep their text:
    // infinity and -infinity, dates before Christ ("... BC") and years of five digits or more.
    static bool IsSpecialDateText(std::string_view value);
    // "Auto Detect" followed by every spelling of the kind: the choices of a column map.
    const std::vector<std::string>& FormatList() const;
    // The catalogue format a spelling stands for (ignoring case); empty for an unknown text.
    std::string FormatOfSpelling(const std::string& spelling) const;
    bool IsNativeFormat(const std::string& format) const;

protected:
    using TTextSet = std::set<std::string, StrUtil::LessText>;

    // Names the catalogue formats whose values ConvertNativeValue rearranges.
    virtual void FillNativeFormats(TTextSet& nativeFormats) const { (void)nativeFormats; }
    // Rearranges Value, of the native format ResolvedFormat.
    virtual void ConvertNativeValue() {}
    // The kind's value steps, run on every non-empty value.
    virtual void PostProcessValue() {}

    // Value steps: each looks at ResolvedFormat and changes Value.
    void TranslateAmPmWords();
    void TranslateMonthWords();
    void MonthWordsToNumbers();
    void UnwrapIsoDate();
    void StripTimeZone();
    void StripFraction();
    void ReplaceTWithBlank();
    void StripTrailingZ();
    void StripDayName();

    static void AddNativeFormats(const TNativeRules& rules, TTextSet& nativeFormats);
    // Value := the rule of ResolvedFormat applied to Value.
    void ApplyNativeRule(const TNativeRules& rules);

    // Matches the value against the pattern of a catalogue format and reads its parts.
    bool MatchDateParts(const std::string& value, const std::string& format,
                        TDateTextParts& parts) const;

    // Spelling helpers shared by several kinds. Every maximal run of n letters f becomes
    // spell(n).
    static std::string ReplaceFractionRuns(const std::string& text,
                                           const std::function<std::string(size_t)>& spell);
    // "TZ" and "Time" kept from being read as a quoted T; then, unless the original format is
    // exactly "CANNOT DETECT", every "T" enclosed in double quotes.
    static std::string QuoteLiteralT(const std::string& text, const std::string& original);
    // The three upper-case serial words replaced by the date, date-time and time patterns.
    static std::string ReplaceExcelWords(const std::string& text);

    std::string GivenFormat;
    std::string ResolvedFormat;
    std::string Value;
    TTextSet MonthNameFormats;
    TTextSet AmPmFormats;
    TDateFormatDetector Detector;
    TDateLocaleTranslator Translator;

private:
    struct TSpellings {
        std::vector<std::pair<std::string, std::string>> Entries;  // spelling, format
        std::map<std::string, size_t, StrUtil::LessText> Index;
        std::vector<std::string> FormatList;
        TTextSet NativeFormats;
    };
    // The spellings and native formats are built on first use, once the object is complete,
    // so that the kind's own ToDBFormat and FillNativeFormats take effect.
    const TSpellings& Spellings() const;
    void ConvertSerialValue();

    mutable std::unique_ptr<TSpellings> spellings_;
};

// Registers the parser of every database kind under QualifiedClassName(kind,
// "DateFormatParser"); calling it again changes nothing.
void RegisterDateFormatParsers();
// The parser of a database kind through the class registry; the base parser for an empty kind.
// Raises "Can not find class type: ..." for a kind without a parser.
std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string& kind);
