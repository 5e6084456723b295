/*
 * Turns date texts into what one database kind accepts, and reads them into date-times.
 * FormatValue is the stateful path: it stores Value, settles ResolvedFormat from a spelling or by
 * detection, converts native or serial values, then runs the kind's PostProcessValue; the shared
 * steps offered to it rewrite Value in place. ParseDate and ValueFits work from their arguments
 * and leave that state alone. Both paths map spellings to catalogue formats through one table
 * built on first use. RegisterDateFormatParsers must have run before CreateDateFormatParser can
 * find the parser of a non-empty kind.
 */
#include "engine/UDateFormatParser.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/UAccessDateFormatParser.h"
#include "engine/UDB2DateFormatParser.h"
#include "engine/UDBFDateFormatParser.h"
#include "engine/UMsSqlDateFormatParser.h"
#include "engine/UMysqlDateFormatParser.h"
#include "engine/UOracleDateFormatParser.h"
#include "engine/UPostgresDateFormatParser.h"
#include "engine/USqliteDateFormatParser.h"
#include "platform/UExceptions.h"
#include "platform/URegionalSettings.h"
#include "platform/URttiUtil.h"

using StrUtil::ReplaceAll;
using StrUtil::ReplaceFirst;

namespace {
const char* const kIsoFormat = "yyyy-mm-ddThh24:mi:ss.fffTZR";

// The search is case-sensitive; callers that accept either letter case pass an upper-cased text.
bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// A whole decimal number, "+" or "-" allowed in front.
std::optional<long long> ToInteger(const std::string& text) {
    std::string_view digits = text;
    // std::from_chars takes a leading minus but no plus, so the plus is removed first.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    long long result = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    // The end check rejects trailing text such as "12a"; overflow arrives as an error code.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return result;
}

// Narrows to int with a range check, so an oversized number raises EConvertError instead of
// wrapping.
int PartValue(const std::string& text) {
    std::optional<long long> value = ToInteger(text);
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        throw EConvertError(fmt::format("'{}' is not a valid integer value", text));
    return static_cast<int>(*value);
}

// Milliseconds of a fraction of a second given by its digits.
int Milliseconds(const std::string& digits) {
    // Digits past the third are cut, not rounded, and short fractions are padded on the right: "5"
    // gives 500 and "123456" gives 123.
    std::string ms = digits.substr(0, 3);
    while (ms.size() < 3) ms += '0';
    return PartValue(ms);
}

// Sign, colon and minutes are optional, so this also matches the tail of a plain time;
// StripTimeZone decides whether the match really is a zone.
const TRegex& ZoneAtEnd() {
    static const TRegex regex("[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$");
    return regex;
}

// Group 1 holds just the separator and digits, so a following AM or PM survives when StripFraction
// removes the group.
const TRegex& FractionAtEnd() {
    static const TRegex regex("([\\:|\\.]\\d{1,9})\\s?[A|a|P|p]?[M|m]?$");
    return regex;
}
}  // namespace

TDateFormatParser::TDateFormatParser() = default;
TDateFormatParser::~TDateFormatParser() = default;

// ToDBFormat and FillNativeFormats run here while spellings_ is still null, so an override that
// calls FormatList, FormatOfSpelling or IsNativeFormat would recurse without end. The table then
// stays for the life of the object; ResetCaches does not drop it.
const TDateFormatParser::TSpellings& TDateFormatParser::Spellings() const {
    if (spellings_) return *spellings_;
    auto spellings = std::make_unique<TSpellings>();
    for (const TDateFormatEntry& entry : TDateFormatCatalogue::Instance().Entries()) {
        std::string spelling = ToDBFormat(entry.Format);
        // The index stores the position the entry is about to take, so it must be read before the
        // entry is appended. If a second format yields the spelling at position 4, nothing is
        // added and entry 4 is redirected to that format.
        auto [it, added] = spellings->Index.emplace(spelling, spellings->Entries.size());
        if (added) spellings->Entries.emplace_back(spelling, entry.Format);
        // A spelling shared by several formats keeps its place and stands for the last one.
        else
            spellings->Entries[it->second].second = entry.Format;
    }
    FillNativeFormats(spellings->NativeFormats);
    spellings->FormatList.push_back(kAutoDetect);
    for (const auto& entry : spellings->Entries) spellings->FormatList.push_back(entry.first);
    // Stored last, so an exception while building leaves no half-filled table and the next call
    // starts again.
    spellings_ = std::move(spellings);
    return *spellings_;
}

const std::vector<std::string>& TDateFormatParser::FormatList() const {
    return Spellings().FormatList;
}

std::string TDateFormatParser::FormatOfSpelling(const std::string& spelling) const {
    const TSpellings& spellings = Spellings();
    auto it = spellings.Index.find(spelling);
    return it == spellings.Index.end() ? std::string() : spellings.Entries[it->second].second;
}

bool TDateFormatParser::IsNativeFormat(const std::string& format) const {
    return Spellings().NativeFormats.count(format) > 0;
}

std::string TDateFormatParser::ToDBFormat(const std::string& format) const {
    return format;
}

std::string TDateFormatParser::DetectDBFormat(const std::string& value) {
    std::string result = ToDBFormat(DetectFormat(value));
    // The marker for an undetected value has passed through ToDBFormat as well, which may change
    // its letter case. An override must keep its wording, or the fallback to DefaultFormat is
    // lost.
    return StrUtil::ToUpper(result) == kCannotDetect ? DefaultFormat() : result;
}

std::string TDateFormatParser::ToFunctionFormat(const std::string& format,
                                                TFieldType /*fieldType*/) const {
    return format;
}

// DetectFormat calls this but FormatValue does not, so words seen in one value stay in force for
// the following values of the same format.
void TDateFormatParser::ResetCaches() {
    MonthNameFormats.clear();
    AmPmFormats.clear();
}

std::string TDateFormatParser::DetectFormat(const std::string& value) {
    ResetCaches();
    return Detector.Detect(value);
}

std::string TDateFormatParser::DetectSampleFormat(const TSampleRows& rows, int column) {
    std::string result = kCannotDetect;
    // The column is checked against the first row alone; one that exists just in later, longer
    // rows is not read.
    if (rows.empty() || column < 0 || static_cast<size_t>(column) >= rows.front().size())
        return result;
    for (const auto& row : rows) {
        // Later rows overwrite the result, even with "Cannot Detect": a recognised date followed
        // by unrecognised text ends as undetected. Short rows and empty texts are skipped.
        if (static_cast<size_t>(column) < row.size() && !row[column].empty())
            result = DetectFormat(row[column]);
    }
    return result;
}

std::string TDateFormatParser::ResolveIsoFormat(const std::string& format) const {
    return ToDBFormat(Contains(StrUtil::ToUpper(format), "ISODATE") ? kIsoFormat : format);
}

std::string TDateFormatParser::FormatValue(const std::string& value, const std::string& format) {
    Value = value;
    // Returns before the formats are touched, so GivenFormat and ResolvedFormat still describe the
    // previous value, and no kind step sees an empty text.
    if (value.empty()) return Value;
    GivenFormat = format;
    if (StrUtil::ToLower(format) == kDetectPerRecord) {
        // Calls the detector directly, because DetectFormat would clear the month and AM/PM caches
        // at each record.
        ResolvedFormat = Detector.Detect(value);
    } else {
        // Later tests compare catalogue names, so the kind's spelling is translated back first. A
        // text that is no spelling is used as given.
        std::string catalogueFormat = FormatOfSpelling(format);
        ResolvedFormat = catalogueFormat.empty() ? format : catalogueFormat;
    }
    // Native formats come first: a kind that lists a spreadsheet format as native handles the
    // serial number itself and bypasses ConvertSerialValue.
    if (IsNativeFormat(ResolvedFormat))
        ConvertNativeValue();
    else if (ResolvedFormat == "Excel DateTime" || ResolvedFormat == "Excel Date" ||
             ResolvedFormat == "Excel Time")
        ConvertSerialValue();
    PostProcessValue();
    return Value;
}

// The date part is written with hyphens whatever the regional settings, while the time part uses
// the regional separator. On failure Value keeps the original text.
void TDateFormatParser::ConvertSerialValue() {
    double serial = RegionalStrToFloat(Value).value_or(0.0);
    std::optional<TDateTime> date = TDateTime::FromSerial(serial);
    if (!date) throw EConvertError(fmt::format("'{}' is not a valid date and time", Value));
    const TRegionalSettings& settings = TRegionalSettings::Current();
    const std::string& sep = settings.TimeSeparator;
    std::string time =
        fmt::format("{:02}{}{:02}{}{:02}", date->Hour, sep, date->Minute, sep, date->Second);
    std::string day = fmt::format("{:04}-{:02}-{:02}", date->Year, date->Month, date->Day);
    // A fraction is written with the regional decimal separator, so a comma keeps the time too.
    bool hasFraction = Contains(Value, ".") || (!settings.DecimalSeparator.empty() &&
                                                Contains(Value, settings.DecimalSeparator));
    // A serial below 1 is a part of a day without a date: with ":" as separator, 0.5 becomes
    // 12:00:00. The fraction test looks at the text, not the number, so "45000.0" still gets a
    // time of 00:00:00.
    if (serial < 1)
        Value = time;
    else if (hasFraction)
        Value = day + " " + time;
    else
        Value = day;
}

// The first value with a regional AM/PM word puts its format in AmPmFormats; later values of that
// format are translated without being searched again. ResolvedFormat must therefore be settled
// before this step.
void TDateFormatParser::TranslateAmPmWords() {
    bool applies = AmPmFormats.count(ResolvedFormat) > 0;
    if (!applies && Contains(ResolvedFormat, "AM") && Translator.HasAmPmWord(Value)) {
        AmPmFormats.insert(ResolvedFormat);
        applies = true;
    }
    if (applies) Value = Translator.TranslateAmPm(Value);
}

// Works like TranslateAmPmWords with its own cache; the upper-cased "MON" test covers both short
// and long month names in the format.
void TDateFormatParser::TranslateMonthWords() {
    bool applies = MonthNameFormats.count(ResolvedFormat) > 0;
    if (!applies && Contains(StrUtil::ToUpper(ResolvedFormat), "MON") &&
        Translator.HasMonthName(Value)) {
        MonthNameFormats.insert(ResolvedFormat);
        applies = true;
    }
    if (applies) Value = Translator.TranslateMonthNames(Value);
}

void TDateFormatParser::MonthWordsToNumbers() {
    if (Contains(StrUtil::ToUpper(ResolvedFormat), "MON"))
        Value = Translator.MonthNamesToNumbers(Value);
}

// Run this at most once per value: for an ISODate format, a value without the wrapper or its
// closing part becomes empty, so a second call would erase the date just unwrapped.
void TDateFormatParser::UnwrapIsoDate() {
    if (!Contains(ResolvedFormat, "ISODate")) return;
    size_t start = Value.find("ISODate(\"");
    if (start != std::string::npos) {
        // Skips the nine characters of the opening, quote included; the unquoted form below skips
        // eight.
        start += 9;
        size_t end = Value.find("\")", start);
        Value = end == std::string::npos ? std::string() : Value.substr(start, end - start);
        return;
    }
    // The wrapper also comes without quotes around the date; the date is kept then too.
    start = Value.find("ISODate(");
    size_t end = start == std::string::npos ? start : Value.find(')', start + 8);
    Value = end == std::string::npos ? std::string() : Value.substr(start + 8, end - start - 8);
}

void TDateFormatParser::StripTimeZone() {
    if (!Contains(ResolvedFormat, "TZR") && !Contains(ResolvedFormat, "ISODate")) return;
    TRegexMatch match;
    // An offset without sign right behind a colon or digit is the minute and second of the
    // time itself (a value whose zone was already dropped): it stays.
    if (ZoneAtEnd().Match(Value, &match)) {
        // In "10:20:30" the match is "20:30" behind a colon, so it stays. In "10:20:30+02:00" it
        // is "+02:00" and goes.
        bool signed_ = Value[match.Offset] == '+' || Value[match.Offset] == '-';
        char before = match.Offset > 0 ? Value[match.Offset - 1] : ' ';
        if (signed_ || (before != ':' && !std::isdigit(static_cast<unsigned char>(before))))
            Value = ReplaceFirst(Value, match.Groups[0], "");
    }
    // Runs after the numeric offset is removed, so "10:20:30 GMT+02:00" first loses "+02:00" and
    // then "GMT". The blank before the zone name remains.
    for (const char* zone : {"GMT", "UTC"}) {
        if (Value.size() >= 3 && Value.compare(Value.size() - 3, 3, zone) == 0)
            Value = Value.substr(0, Value.find(zone));
    }
}

void TDateFormatParser::StripFraction() {
    if (!Contains(ResolvedFormat, "f") && !Contains(ResolvedFormat, "ISODate")) return;
    TRegexMatch match;
    if (!FractionAtEnd().Match(Value, &match) || match.Groups.size() < 2) return;
    // A fraction follows hour, minute and second; behind fewer parts the match is the second
    // itself (a value whose fraction was already cut off), which stays.
    std::string before = Value.substr(0, match.Offset);
    size_t wordStart = before.find_last_of(" \t");
    std::string time = wordStart == std::string::npos ? before : before.substr(wordStart + 1);
    // For "10:20:30.123 PM" the word before the match is "10:20:30" with two separators, so ".123"
    // goes and " PM" stays. For "10:20:30" the match is ":30" behind "10:20", one separator, and
    // nothing changes.
    if (std::count_if(time.begin(), time.end(), [](char c) { return c == ':' || c == '.'; }) >= 2)
        Value = ReplaceFirst(Value, match.Groups[1], "");
}

void TDateFormatParser::ReplaceTWithBlank() {
    // The T between date and time follows a digit; a weekday such as "Tue" keeps its letter.
    for (size_t pos = Value.find('T'); pos != std::string::npos; pos = Value.find('T', pos + 1)) {
        if (pos > 0 && std::isdigit(static_cast<unsigned char>(Value[pos - 1]))) {
            // One T at most is replaced, the first that follows a digit.
            Value[pos] = ' ';
            return;
        }
    }
}

// Does not consult ResolvedFormat. For a wrapped ISO date it must follow UnwrapIsoDate, since the
// Z is not the last character until the closing quote and bracket are gone.
void TDateFormatParser::StripTrailingZ() {
    if (!Value.empty() && Value.back() == 'Z') Value.pop_back();
}

// Cuts behind the first comma or blank, so "Tue, 03 Mar 2020" becomes "03 Mar 2020". It does not
// check that the first word is a weekday: in a format without the comma, a second call would
// remove the day number too.
void TDateFormatParser::StripDayName() {
    if (!Contains(ResolvedFormat, "dy")) return;
    size_t pos = Contains(ResolvedFormat, "dy,") ? Value.find(',') : std::string::npos;
    // A rearranged value has lost the comma behind its weekday; a blank follows it then.
    if (pos == std::string::npos) pos = Value.find(' ');
    if (pos != std::string::npos) Value = Value.substr(pos + 1);
    Value = StrUtil::Trim(Value);
}

// Filling the native set from the same table that ApplyNativeRule receives keeps the two in step;
// a native format without a rule there passes through with Value unchanged.
void TDateFormatParser::AddNativeFormats(const TNativeRules& rules, TTextSet& nativeFormats) {
    for (const auto& rule : rules) nativeFormats.insert(rule.first);
}

void TDateFormatParser::ApplyNativeRule(const TNativeRules& rules) {
    auto it = rules.find(ResolvedFormat);
    if (it != rules.end()) Value = it->second(Value);
}

bool TDateFormatParser::MatchDateParts(const std::string& value, const std::string& format,
                                       TDateTextParts& parts) const {
    const TDateFormatEntry* entry = TDateFormatCatalogue::Instance().Find(format);
    TRegexMatch match;
    // Fails before any part is written, so ParseDate can retry with the same parts object.
    if (!entry || !entry->Regex.Match(value, &match)) return false;
    std::string century;
    bool hourSeen = false, minuteSeen = false;
    // Group 0 is the whole match, so group i has role i - 1. The order of groups matters: the
    // century must come before the two-digit year, making "19" and "98" into "1998"; without a
    // century "98" becomes "2098". The first hour and minute groups win, while other repeated
    // roles take the last text.
    for (size_t i = 1; i < match.Groups.size() && i <= entry->GroupRoles.size(); ++i) {
        const std::string& role = entry->GroupRoles[i - 1];
        std::string text = StrUtil::Trim(match.Groups[i]);
        if (role == "YEAR_4_REG")
            parts.Year = text;
        else if (role == "CENTURY_REG")
            century = text;
        else if (role == "YEAR_2_REG")
            parts.Year = (century.empty() ? "20" : century) + text;
        else if (role == "MONTH_D_REG" || role == "MONTH_D_2_REG")
            parts.Month = text;
        else if (role == "MONTH_W_REG")
            parts.Month = Translator.MonthNamesToNumbers(text);
        else if (role == "DAY_REG" || role == "DAY_2_REG")
            parts.Day = text;
        else if (role == "HOUR_REG" && !hourSeen)
            parts.Hour = text, hourSeen = true;
        else if (role == "MINUTE_REG" && !minuteSeen)
            parts.Minute = text, minuteSeen = true;
        else if (role == "SECOND_REG")
            parts.Second = text;
        else if (!role.empty() && role.front() == 'F')
            parts.Fraction = text;
    }
    // PM counts wherever it stands in the value, whatever the format says, and excludes AM. AM
    // counts just when the format itself contains it in upper case.
    std::string upper = StrUtil::ToUpper(value);
    parts.Afternoon = Contains(upper, "PM");
    parts.Morning = !parts.Afternoon && Contains(format, "AM") && Contains(upper, "AM");
    return true;
}

namespace {
bool IsSerialFormat(const std::string& format) {
    return StrUtil::SameText(format, "Excel DateTime") || StrUtil::SameText(format, "Excel Date") ||
           StrUtil::SameText(format, "Excel Time");
}

// Find is dereferenced without a check, so the three names must remain in the catalogue.
bool IsSerialNumber(const std::string& value) {
    const TDateFormatCatalogue& catalogue = TDateFormatCatalogue::Instance();
    for (const char* format : {"Excel DateTime", "Excel Date", "Excel Time"})
        if (catalogue.Find(format)->Regex.Match(value)) return true;
    return false;
}

std::string NotADate(const std::string& value, const std::string& format) {
    return fmt::format("'{}' does not fit the date format {}", value, format);
}
}  // namespace

bool TDateFormatParser::IsSpecialDateText(std::string_view value) {
    std::string text = StrUtil::ToLower(StrUtil::Trim(std::string(value)));
    if (text == "infinity" || text == "-infinity" || text == "+infinity") return true;
    // The blank is part of the test, and some text must precede it, as in "0044-03-15 BC".
    if (text.size() > 3 && text.compare(text.size() - 3, 3, " bc") == 0) return true;
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    // "12020-01-02" has five leading digits and a hyphen and is special; "2020-01-02" has four and
    // is not. A bare "45000" has no hyphen, so it can still be a serial number.
    return digits >= 5 && digits < text.size() && text[digits] == '-';
}

bool TDateFormatParser::IsKnownFormat(const std::string& format) const {
    // The spelling is looked up first here, in ValueFits and in ParseDate, so a text that is both
    // a spelling and a catalogue name takes the spelling's meaning.
    std::string catalogue = FormatOfSpelling(format);
    return TDateFormatCatalogue::Instance().Find(catalogue.empty() ? format : catalogue) != nullptr;
}

bool TDateFormatParser::ValueFits(const std::string& value, const std::string& format) const {
    std::string catalogue = FormatOfSpelling(format);
    if (catalogue.empty()) catalogue = format;
    const TDateFormatEntry* entry = TDateFormatCatalogue::Instance().Find(catalogue);
    if (!entry) return false;
    if (IsSerialFormat(catalogue)) return IsSerialNumber(value);
    // Detection compares the trimmed value in upper case (a "t" between date and time).
    return entry->Regex.Match(value) ||
           entry->Regex.Match(StrUtil::ToUpper(StrUtil::Trim(value)));
}

TDateTime TDateFormatParser::ParseDate(const std::string& value, const std::string& format,
                                       std::string* fraction) {
    // Cleared before anything can throw or return, so the caller never keeps digits of an earlier
    // value; serial numbers leave it empty.
    if (fraction) fraction->clear();
    std::string catalogue = FormatOfSpelling(format);
    if (catalogue.empty()) catalogue = format;
    // A serial number is a day count, not a text of parts; any of the three serial forms
    // states one.
    if (IsSerialFormat(catalogue)) {
        if (!IsSerialNumber(value)) throw EConvertError(NotADate(value, format));
        std::optional<TDateTime> date =
            TDateTime::FromSerial(RegionalStrToFloat(value).value_or(0));
        if (!date) throw EConvertError(fmt::format("'{}' is not a valid date and time", value));
        return *date;
    }
    TDateTextParts parts;
    // The value is tried as given, then trimmed and upper-cased, the same two attempts as in
    // ValueFits.
    if (!MatchDateParts(value, catalogue, parts) &&
        !MatchDateParts(StrUtil::ToUpper(StrUtil::Trim(value)), catalogue, parts))
        throw EConvertError(NotADate(value, format));
    // Parts the format does not carry keep the defaults of TDateTime. A month name that was not
    // turned into a number makes PartValue raise EConvertError.
    TDateTime result;
    if (!parts.Year.empty()) result.Year = PartValue(parts.Year);
    if (!parts.Month.empty()) result.Month = PartValue(parts.Month);
    if (!parts.Day.empty()) result.Day = PartValue(parts.Day);
    if (!parts.Hour.empty()) result.Hour = PartValue(parts.Hour);
    if (!parts.Minute.empty()) result.Minute = PartValue(parts.Minute);
    if (!parts.Second.empty()) result.Second = PartValue(parts.Second);
    // The date-time keeps three digits while the fraction argument receives them all: "123456"
    // gives 123 milliseconds and the text "123456".
    if (!parts.Fraction.empty()) result.Millisecond = Milliseconds(parts.Fraction);
    // 12 PM is noon and 12 AM midnight on the twelve-hour clock.
    if (parts.Afternoon && result.Hour < 12) result.Hour += 12;
    // 3 PM has become 15 above and 12 PM stayed 12; here 12 AM becomes 0 and 11 AM stays 11.
    if (parts.Morning && result.Hour == 12) result.Hour = 0;
    // Checked after the twelve-hour shift, because the shifted hour is the one that must be valid.
    if (!result.IsValid())
        throw EConvertError(fmt::format("'{}' is not a valid date and time", value));
    if (fraction) *fraction = parts.Fraction;
    return result;
}

std::string TDateFormatParser::ReplaceFractionRuns(
    const std::string& text, const std::function<std::string(size_t)>& spell) {
    std::string result;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != 'f') {
            result += text[i++];
            continue;
        }
        // For "ss.fff" the run is counted to 3 and spell is called once with 3. An upper-case F is
        // copied like other text.
        size_t n = 0;
        while (i < text.size() && text[i] == 'f') ++n, ++i;
        result += spell(n);
    }
    return result;
}

std::string TDateFormatParser::QuoteLiteralT(const std::string& text, const std::string& original) {
    // Lower case hides these words from the next replacement and stays in the result:
    // "ddThh24:mi:ssTZR" becomes dd"T"hh24:mi:sstzR.
    std::string result = ReplaceAll(ReplaceAll(text, "TZ", "tz"), "Time", "time");
    if (original != kCannotDetect) result = ReplaceAll(result, "T", "\"T\"");
    return result;
}

std::string TDateFormatParser::ReplaceExcelWords(const std::string& text) {
    // The longest word must go first: replacing "EXCEL DATE" earlier would turn "EXCEL DATETIME"
    // into "YYYY-MM-DDTIME".
    std::string result = ReplaceAll(text, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
    result = ReplaceAll(result, "EXCEL DATE", "YYYY-MM-DD");
    return ReplaceAll(result, "EXCEL TIME", "HH24:MI:SS");
}

namespace {
template <class T>
void RegisterParser(const char* kind) {
    // The name is built just as CreateDateFormatParser builds it for the lookup; the two must
    // change together.
    TRttiUtil::RegisterType<T>(QualifiedClassName(kind, "DateFormatParser"));
}
}  // namespace

// A new database kind needs its line here, under the same kind text that callers pass to
// CreateDateFormatParser.
void RegisterDateFormatParsers() {
    RegisterParser<TAccessDateFormatParser>("Access");
    RegisterParser<TDB2DateFormatParser>("DB2");
    RegisterParser<TMsSqlDateFormatParser>("MsSql");
    RegisterParser<TMysqlDateFormatParser>("Mysql");
    RegisterParser<TOracleDateFormatParser>("Oracle");
    RegisterParser<TPostgresDateFormatParser>("Postgres");
    RegisterParser<TSqliteDateFormatParser>("Sqlite");
    RegisterParser<TDBFDateFormatParser>("DBF");
}

std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string& kind) {
    // The base parser is made without the registry, so an empty kind works even before
    // registration.
    if (kind.empty()) return std::make_unique<TDateFormatParser>();
    return TRttiUtil::CreateAs<TDateFormatParser>(QualifiedClassName(kind, "DateFormatParser"));
}
