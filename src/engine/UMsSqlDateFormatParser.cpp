/*
 * Rearranges date texts into year-first or month-first order, with one small rule for each source
 * format. Rules holds the table that both FillNativeFormats and ConvertNativeValue use, so the
 * formats announced as native here are exactly those that have a rule. A rule takes the value and
 * returns the new text, and those that split or measure a value hand it back unchanged when it
 * does not fit. Month names and weekdays that a rule leaves in place are dealt with by
 * PostProcessValue.
 */
#include "engine/UMsSqlDateFormatParser.h"

#include "engine/UAccessDateFormatParser.h"
#include "engine/UDateValueText.h"

using namespace DateValueText;
using StrUtil::ReplaceAll;
using StrUtil::ReplaceFirst;

namespace {
// dd?mm?yyyy by position as yyyy-mm-dd.
std::string DayMonthYear4(const std::string& v) {
    // Positions count from 1 and hold only once one-digit parts are padded: 05/03/2024 gives 2024
    // from 7, 03 from 4 and 05 from 1, so 2024-03-05. The separators at 3 and 6 are not looked at,
    // which lets one rule serve slashes, dots and dashes.
    std::string p = PadOneDigitNumbers(v);
    return Copy(p, 7, 4) + "-" + Copy(p, 4, 2) + "-" + Copy(p, 1, 2);
}
// yy?mm?dd by position as mm-dd-20yy.
std::string YearMonthDay2(const std::string& v) {
    std::string p = PadOneDigitNumbers(v);
    // The century is fixed, so 24.03.05 becomes 03-05-2024 and a two-digit year lands in 2000 to
    // 2099.
    return Copy(p, 4, 2) + "-" + Copy(p, 7, 2) + "-20" + Copy(p, 1, 2);
}
// dd?mm?yy by position as mm-dd-20yy.
std::string DayMonthYear2(const std::string& v) {
    std::string p = PadOneDigitNumbers(v);
    return Copy(p, 4, 2) + "-" + Copy(p, 1, 2) + "-20" + Copy(p, 7, 2);
}
// mm?dd?yy by position as mm-dd-20yy.
std::string MonthDayYear2(const std::string& v) {
    std::string p = PadOneDigitNumbers(v);
    return Copy(p, 1, 2) + "-" + Copy(p, 4, 2) + "-20" + Copy(p, 7, 2);
}
// A rule that applies only to values of exactly `length` units.
TDateFormatParser::TNativeRule WhenLength(size_t length, std::string (*rule)(const std::string&)) {
    return [length, rule](const std::string& v) {
        // The length is measured on the padded text, but a value that fails the test is returned
        // as it came, without the padding.
        std::string p = PadOneDigitNumbers(v);
        return Length(p) == length ? rule(p) : v;
    };
}
// dd, mon and yyyy (or yy with "20" in front) of the separated parts as yyyy-mon-dd.
std::string DayMonYear(const std::vector<std::string>& p, const char* century) {
    // Reads three parts without checking, so callers must test the size first. The parts 05, Mar
    // and 24 with century "20" give 2024-Mar-05.
    return century + p[2] + "-" + p[1] + "-" + p[0];
}

// mm/dd/yy and a time as 20yy-mm-dd and that time.
std::string MonthDayYear2WithTime(const std::string& v) {
    std::vector<std::string> p = StrUtil::Split(DatePart(v), '/');
    // 03/05/24 10:20 PM becomes 2024-03-05 10:20 PM.
    return p.size() < 3 ? v : "20" + p[2] + "-" + p[0] + "-" + p[1] + " " + TimePart(v);
}
// The weekday (the text before the ","), a blank, yyyy-mon-dd of the blank-separated parts
// after it, then whatever follows the date.
std::string WeekdayFirst(const std::string& v) {
    std::string rest = StrUtil::Trim(After(v, ","));
    std::vector<std::string> p = Words(rest);
    if (p.size() < 3) return v;
    // Tue, 05 Mar 2024 10:20:30 GMT becomes Tue 2024-Mar-05 10:20:30 GMT; weekday and zone are
    // left for PostProcessValue.
    std::string result = Before(v, ",") + " " + DayMonYear(p, "");
    std::string tail = AfterWords(rest, 3);
    return tail.empty() ? result : result + " " + tail;
}

const TDateFormatParser::TNativeRules& Rules() {
    // Built on the first call and then shared by every parser; the rules keep nothing between
    // values.
    static const TDateFormatParser::TNativeRules rules = {
        {"dd/mm/yyyy", DayMonthYear4},
        {"dd.mm.yyyy", DayMonthYear4},
        {"dd-mm-yyyy", WhenLength(10, DayMonthYear4)},
        {"dd.mm.yyyy.", [](const std::string& v) { return DayMonthYearToIso(v, '.'); }},
        {"yy.mm.dd", YearMonthDay2},
        {"yy/mm/dd", WhenLength(8, YearMonthDay2)},
        {"dd/mm/yy", DayMonthYear2},
        {"dd.mm.yy", DayMonthYear2},
        {"dd-mm-yy", WhenLength(8, DayMonthYear2)},
        {"mm/dd/yy", MonthDayYear2},
        {"mm-dd-yy", WhenLength(8, MonthDayYear2)},
        {"mm.dd.yyyy hh24.mi.ss", DottedDateTimeToSlashColon},
        {"dd.mm.yyyy hh24:mi:ss", [](const std::string& v) { return DayMonthYearToIso(v, '.'); }},
        {"dd.mm.yyyy. hh24:mi:ss", [](const std::string& v) { return DayMonthYearToIso(v, '.'); }},
        {"dd/mm/yyyy hh24.mi",
         [](const std::string& v) {
             std::string iso = DayMonthYearToIso(DatePart(v), '/');
             // Only the time part is touched, so 05/03/2024 10.20 ends as 2024-03-05 10:20.
             return iso + " " + ReplaceFirst(TimePart(v), ".", ":");
         }},
        {"dd-mm-yy hh24:mi",
         [](const std::string& v) {
             std::vector<std::string> p = StrUtil::Split(DatePart(v), '-');
             return p.size() < 3 ? v : DayMonYear(p, "20") + " " + TimePart(v);
         }},
        {"yyyy_mm_dd_hh24:mi:ss",
         [](const std::string& v) { return ReplaceFirst(ReplaceFirst(v, "_", "-", 2), "_", " "); }},
        {"yyyy_mm_dd hh24:mi:ss",
         [](const std::string& v) { return ReplaceFirst(v, "_", "-", 2); }},
        {"yyyy mm dd hh24:mi:ss",
         [](const std::string& v) { return ReplaceFirst(v, " ", "-", 2); }},
        {"yyyy_mm_dd hh24_mi_ss",
         [](const std::string& v) {
             // Order matters: once the date's two underscores are dashes, the next two belong to
             // the time and become colons.
             return ReplaceFirst(ReplaceFirst(v, "_", "-", 2), "_", ":", 2);
         }},
        {"yyyymmddhh24miss", CompactDateTimeToIso},
        {"yyyymm", YearMonthToFirstDay},
        {"yyyy-mm", [](const std::string& v) { return v + "-01"; }},
        {"yyyy:mm:dd", [](const std::string& v) { return ReplaceAll(v, ":", "-"); }},
        {"yyyy:mm:dd hh24:mi:ss", ColonDateToDash},
        {"yyyy:mm:dd hh24:mi:ssTZR", ColonDateToDash},
        {"yyyy-mm-dd-hh24.mi.ss.ffffff",
         [](const std::string& v) {
             std::string p = PadOneDigitNumbers(v);
             if (Length(p) <= 20) return v;
             // In 2024-03-05-10.20.30.123456 the date is units 1 to 10, the time 12 to 19, and the
             // fraction starts with its dot at 20. Only the time's dots become colons, so the
             // fraction keeps its own.
             return Copy(p, 1, 10) + " " + ReplaceAll(Copy(p, 12, 8), ".", ":") + Copy(p, 20);
         }},
        {"yyyy/mm/dd AM hh:mi:ss",
         [](const std::string& v) {
             if (Length(v) < 21) return v;
             // The AM/PM word is whatever stands between the first two blanks. It moves to the
             // end: 2024/03/05 AM 10:20:30 keeps its date and time and finishes with AM.
             std::string word = Before(After(v, " "), " ");
             return ReplaceAll(v, word, " ") + " " + word;
         }},
        {"dd/mm/yyyy hh:mi:ss AM", [](const std::string& v) { return DayMonthYearToIso(v, '/'); }},
        {"mm/dd/yy hh:mi AM", MonthDayYear2WithTime},
        {"mm/dd/yy hh:mi:ss AM", MonthDayYear2WithTime},
        {"mm/dd/yy hh24:mi:ss", MonthDayYear2WithTime},
        {"dd mon yy",
         [](const std::string& v) {
             std::vector<std::string> p = Words(v);
             return p.size() < 3 ? v : DayMonYear(p, "20");
         }},
        {"dd-mon-yy",
         [](const std::string& v) {
             std::vector<std::string> p = StrUtil::Split(v, '-');
             return p.size() < 3 ? v : DayMonYear(p, "20");
         }},
        {"dd mon yyyy",
         [](const std::string& v) {
             std::vector<std::string> p = Words(v);
             return p.size() < 3 ? v : DayMonYear(p, "");
         }},
        {"dd mon yyyy hh24:mi:ss:fff",
         [](const std::string& v) {
             std::vector<std::string> p = Words(v);
             return p.size() < 4 ? v : DayMonYear(p, "") + " " + AfterWords(v, 3);
         }},
        {"dy, dd mon yyyy", WeekdayFirst},
        {"dy, dd mon yyyy hh24:mi:ss TZR", WeekdayFirst},
        {"dy mon dd yyyy hh24:mi:ss GMTTZR",
         [](const std::string& v) {
             std::vector<std::string> p = Words(v);
             if (p.size() < 5) return v;
             // Tue Mar 05 2024 10:20:30 GMT+0800 becomes Tue 2024-Mar-05 10:20:30 +0800: without
             // GMT the zone is a bare offset.
             return p[0] + " " + p[3] + "-" + p[1] + "-" + p[2] + " " +
                    ReplaceFirst(AfterWords(v, 4), "GMT", "");
         }},
        {"dy mon dd hh24:mi:ss TZR yyyy",
         [](const std::string& v) {
             size_t a = Length(v);
             if (a < 20) return v;
             std::string year = Copy(v, a - 3);
             // Positions are counted from the end and fit a five-character zone: the 11 units cut
             // are a blank, +0800, a blank and the year. Tue Mar 05 10:20:30 +0800 2024 has 30
             // units, so the first 19 remain and the last 8 of them are the time.
             std::string r = Copy(v, 1, a - 11);
             std::string time = Copy(r, Length(r) - 7);
             // With the time gone, the first two blanks enclose the month and the day follows
             // them, which gives Tue 2024-Mar-05 and then the time.
             r = ReplaceFirst(r, time, " ");
             size_t first = r.find(' '), second = r.find(' ', first + 1);
             if (second == std::string::npos) return v;
             return r.substr(0, first) + " " + year + "-" +
                    r.substr(first + 1, second - first - 1) + "-" + r.substr(second + 1) + " " +
                    time;
         }},
        {"dd/mon/yyyy:hh24:mi:ss TZR",
         [](const std::string& v) { return ReplaceFirst(v, ":", " "); }},
        {"yyyy-mm-dd hh24:mi:ss UTC",
         [](const std::string& v) { return ReplaceFirst(v, "UTC", ""); }},
    };
    return rules;
}

}  // namespace

std::string TMsSqlDateFormatParser::ToDBFormat(const std::string& format) const {
    return TAccessDateFormatParser::AccessSpelling(format);
}

void TMsSqlDateFormatParser::FillNativeFormats(TTextSet& nativeFormats) const {
    AddNativeFormats(Rules(), nativeFormats);
}

void TMsSqlDateFormatParser::ConvertNativeValue() {
    ApplyNativeRule(Rules());
}

void TMsSqlDateFormatParser::PostProcessValue() {
    // Month words are translated before the next call turns them into numbers, so that call sees
    // them in their translated form.
    TranslateMonthWords();
    MonthWordsToNumbers();
    TranslateAmPmWords();
    UnwrapIsoDate();
    StripTimeZone();
    StripDayName();
}
