/*
 * Finds the format of a date text by trying the regular expressions of a fixed catalogue in order;
 * the first match wins. Each format is cut into fragments whose texts are joined into an anchored
 * pattern, while their roles form a list parallel to the pattern's groups, which tells what part
 * of a date each group holds. A few formats bypass this with a handwritten pattern. The catalogue
 * is built once, on first use, and Detect cleans the value before it is compared.
 */
#include "engine/UDateFormatDetector.h"

#include <algorithm>

#include "platform/UStrUtil.h"

namespace {

// The order decides between formats that fit the same value. 01/02/2020 fits both mm/dd/yyyy and
// dd/mm/yyyy and is reported as the first, while 25/02/2020 has no valid month in front and falls
// through to the second. Moving an entry can therefore change what is detected.
const char* const kCatalogue[] = {
    "dd/mon/yyyy:hh24:mi:ss TZR",
    "mon dd yyyy hh:miAM",
    "mm/dd/yyyy",
    "yyyy.mm.dd",
    "dd/mm/yyyy",
    "dd.mm.yyyy",
    "dd-mm-yyyy",
    "dd mon yyyy",
    "mon dd, yyyy",
    "hh24:mi:ss",
    "mon dd yyyy hh:mi:ss:fffAM",
    "mm-dd-yyyy",
    "yyyy/mm/dd",
    "yyyymmdd",
    "yyyymmddhh24miss",
    "dd mon yyyy hh24:mi:ss:fff",
    "hh24:mi:ss:fff",
    "hh24:mi:ss AM",
    "yyyy-mm-dd hh24:mi:ss",
    "yyyy-mm-dd hh24:mi",
    "yyyymmdd hh24:mi:ss",
    "yyyy-mm-dd hh24:mi:ss.f",
    "yyyy-mm-dd hh24:mi:ss.ff",
    "yyyy-mm-dd hh24:mi:ss.fff",
    "yyyy-mm-ddThh24:mi:ss.fff",
    "yyyy.mm.dd hh24:mi:ss.fff",
    "yyyy mm dd hh24:mi:ss",
    "mm/dd/yy",
    "yy.mm.dd",
    "dd/mm/yy",
    "dd.mm.yy",
    "dd-mm-yy",
    "dd mon yy",
    "mon dd, yy",
    "mm-dd-yy",
    "yy/mm/dd",
    "yymmdd",
    "yyyymm",
    "yyyy-mm",
    "mm/dd/yy hh:mi:ss AM",
    "yyyy-mm-dd",
    "dd/mm/yyyy hh24:mi:ss",
    "mm.dd.yyyy hh24.mi.ss",
    "yyyy/mm/dd hh24:mi",
    "dd/mm/yyyy hh24:mi",
    "dd-mon-yy",
    "yyyy/mm/dd AM hh:mi:ss",
    "yyyy-mm-dd AM hh:mi:ss",
    "yyyy-mm-dd-hh24.mi.ss.ffffff",
    "yyyy-mm-dd hh24:mi:ss.ffffff",
    "yyyy-mm-dd hh24:mi:ss.fffffff",
    "yyyy-mm-dd hh24:mi:ss.fffffffff",
    "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
    "yyyy-mm-dd hh24:mi:ss.ffffffTZR",
    "dy, dd mon yyyy",
    "dy, dd mon yyyy hh24:mi:ss TZR",
    "dy mon dd yyyy hh24:mi:ss GMTTZR",
    "dy mon dd hh24:mi:ss TZR yyyy",
    "ISODate",
    "yyyy-mm-dd hh24:mi:ssTZR",
    "yyyy-mm-dd hh24:mi:ssZ",
    "yyyy-mm-ddThh24:mi:ssZ",
    "yyyy-mm-ddThh24:mi:ss.fffZ",
    "yyyy-mm-ddThh24:mi:ss.ffffffZ",
    "yyyy-mm-ddThh24:mi:ss.ffffff",
    "yyyy-mm-ddThh24:mi:ss",
    "yyyy-mm-ddThh24:mi:ssTZR",
    "yyyy-mm-ddThh24:mi:ss.fffTZR",
    "dd.mm.yyyy.",
    "dd.mm.yyyy. hh24:mi:ss",
    "dd.mm.yyyy hh24:mi:ss",
    "yyyy/mm/dd hh24:mi:ss",
    "mm/dd/yy hh24:mi:ss",
    "dd-mm-yy hh24:mi",
    "mm/dd/yyyy hh:mi:ss AM",
    "dd/mm/yyyy hh:mi:ss AM",
    "mm/dd/yy hh:mi AM",
    "dd/mm/yyyy hh24.mi",
    "yyyy_mm_dd_hh24:mi:ss",
    "yyyy_mm_dd hh24:mi:ss",
    "yyyy_mm_dd hh24_mi_ss",
    "yyyy:mm:dd",
    "yyyy:mm:dd hh24:mi:ss",
    "yyyy:mm:dd hh24:mi:ssTZR",
    "yyyy-mm-dd hh24:mi:ss UTC",
    "Excel Time",
    "Excel Date",
    "Excel DateTime",
};

// Month and day take exactly two digits in these formats.
const char* const kCompactFormats[] = {"yyyymmdd", "yyyymmddhh24miss", "yyyymmdd hh24:mi:ss",
                                       "yymmdd",   "yyyymm",           "yyyy-mm"};

// Each of these pieces opens exactly one group, except kZone, which opens two. The roles given in
// Tokenize must keep to that number, or all later groups of a format get the wrong role.
const char* const kYear4 = "(\\d{4})";
const char* const kYear2 = "(\\d{2})";
const char* const kMonth = "(1[0-2]|0?[0-9])";
// The leading zero is required because nothing separates the parts in most compact formats. With
// an optional zero, 20111 would pass as yymmdd (20, 11, 1); as it is, the value goes on to Excel
// Date.
const char* const kMonth2 = "(1[0-2]|0[0-9])";
// Takes a word of any language and length, even none, so whether it is a month name is not checked
// here. The hyphen is excluded so that the word in dd-mon-yy ends at it.
const char* const kMonthWord = "([^\\d\\s\\-\\\\]*)";
const char* const kDay = "([1|2][0-9]|3[0-1]|0?[0-9])";
const char* const kDay2 = "([1|2][0-9]|3[0-1]|0[0-9])";
const char* const kHour = "(2[0-4]|1[0-9]|0?[0-9])";
const char* const kMinute = "([0-5]?[0-9])";
const char* const kSecond = "(0?[0-9]|[1-5][0-9])";
// Also accepts an empty marker or one such as P.M., since only digits and blanks are ruled out.
const char* const kAmPm = "([^\\d\\s]*)";
// The colon and the minutes are optional: +02, +0200 and +02:00 all fit.
const char* const kZone = "[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?";

// A fragment of a pattern and the roles of the groups it opens.
struct TFragment {
    // Regular expression text, not a piece of the format.
    std::string Text;
    std::vector<std::string> Roles;
};

// Roles must list the groups of Pattern in order, just as Tokenize would, with an empty text for a
// group that has no role.
struct TSpecialPattern {
    const char* Format;
    const char* Pattern;
    std::vector<std::string> Roles;
};

// The century group of "yyyymmdd" joins its two-digit year, so 1999 stays 1999.
const TSpecialPattern kSpecialPatterns[] = {
    {"yyyymmdd",
     "^(19|20)(\\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$",
     {"CENTURY_REG", "YEAR_2_REG", "MONTH_D_2_REG", "DAY_2_REG"}},
    {"ISODate", "^ISODATE", {}},
    {"Excel Time", "^0\\.(\\d*)$", {""}},
    {"Excel Date", "^(\\d{1,5})$", {""}},
    {"Excel DateTime", "^(\\d{1,5})\\.(\\d*)$", {"", ""}},
};

// The lookup compares the text of the expression itself; a text not in the list gets an empty
// role.
std::string RoleOf(const std::string& fragment) {
    for (const auto& [text, role] : TDateFormatCatalogue::FragmentRoles())
        if (text == fragment) return role;
    return std::string();
}

TFragment Single(const std::string& fragment) {
    return {fragment, {RoleOf(fragment)}};
}

// Reads the format from left to right, longest token first; letter case counts.
std::vector<TFragment> Tokenize(const std::string& format) {
    // The whole format must be equal to a listed one; containing it is not enough.
    bool compact = std::any_of(std::begin(kCompactFormats), std::end(kCompactFormats),
                               [&](const char* f) { return format == f; });
    // A character that is no token goes into the pattern unescaped. A new format with a character
    // special to regular expressions, such as + or (, needs its own branch like the one for the
    // point.
    std::vector<TFragment> fragments;
    size_t i = 0;
    // Moves i only when the token stands at the current place, so a failed test leaves the
    // position for the next one.
    auto next = [&](std::string_view token) {
        if (format.compare(i, token.size(), token) != 0) return false;
        i += token.size();
        return true;
    };
    // For example, dd.mm.yy gives day, point, month, point and year fragments, with the roles
    // DAY_REG, MONTH_D_REG and YEAR_2_REG; the points open no group and add no role.
    while (i < format.size()) {
        if (next("yyyy"))
            fragments.push_back(Single(kYear4));
        else if (next("yy"))
            fragments.push_back(Single(kYear2));
        else if (next("mon"))
            fragments.push_back(Single(kMonthWord));
        else if (next("mm"))
            fragments.push_back(Single(compact ? kMonth2 : kMonth));
        else if (next("mi"))
            fragments.push_back(Single(kMinute));
        else if (next("dd"))
            fragments.push_back(Single(compact ? kDay2 : kDay));
        else if (next("dy"))
            fragments.push_back({"\\w{3}", {}});
        else if (next("hh24") || next("hh"))
            fragments.push_back(Single(kHour));
        else if (next("ss"))
            fragments.push_back(Single(kSecond));
        else if (next("AM"))
            fragments.push_back({kAmPm, {""}});
        // The offset repeats the hour and minute fragments but carries no date part.
        else if (next("TZR"))
            fragments.push_back({kZone, {"", ""}});
        else if (next("GMT"))
            fragments.push_back({"(GMT)", {""}});
        else if (next("UTC"))
            fragments.push_back({"(UTC)", {""}});
        else if (format[i] == 'f') {
            // The run length becomes an exact digit count: fff gives (\d{3}) with F3_REG and does
            // not accept two or four digits. That is why the catalogue lists each fraction length
            // as a format of its own.
            size_t n = 0;
            while (i < format.size() && format[i] == 'f') ++n, ++i;
            // A fraction reads as a fraction whatever its digit count, even where its fragment
            // text equals that of a two-digit year.
            fragments.push_back({n == 1 ? std::string("(\\d)") : "(\\d{" + std::to_string(n) + "})",
                                 {"F" + std::to_string(n) + "_REG"}});
        } else if (next(" "))
            fragments.push_back({"\\s+", {}});
        else if (next("."))
            fragments.push_back({"\\.", {}});
        else
            fragments.push_back({std::string(1, format[i++]), {}});
    }
    return fragments;
}

// A null answer means that the pattern has to be built from tokens.
const TSpecialPattern* SpecialPatternOf(const std::string& format) {
    for (const auto& special : kSpecialPatterns)
        if (format == special.Format) return &special;
    return nullptr;
}

}  // namespace

// The text of a two-digit group stands for a year here; a fraction of two digits has the same text
// and so gets its role directly in Tokenize.
const std::vector<std::pair<std::string, std::string>>& TDateFormatCatalogue::FragmentRoles() {
    static const std::vector<std::pair<std::string, std::string>> roles = {
        {kYear4, "YEAR_4_REG"},     {kYear2, "YEAR_2_REG"},      {kMonth, "MONTH_D_REG"},
        {kMonth2, "MONTH_D_2_REG"}, {kMonthWord, "MONTH_W_REG"}, {kDay, "DAY_REG"},
        {kDay2, "DAY_2_REG"},       {kHour, "HOUR_REG"},         {kMinute, "MINUTE_REG"},
        {kSecond, "SECOND_REG"},    {"(\\d{3})", "F3_REG"},      {"(\\d{6})", "F6_REG"},
        {"(\\d{7})", "F7_REG"},     {"(\\d{9})", "F9_REG"},
    };
    return roles;
}

std::string TDateFormatCatalogue::PatternOf(const std::string& format) {
    // Handwritten patterns bring their own anchors and are returned unchanged.
    if (const TSpecialPattern* special = SpecialPatternOf(format)) return special->Pattern;
    // The anchors make the format cover the whole value. Without the closing one, dd.mm.yyyy would
    // also claim values that go on with a time.
    std::string pattern = "^";
    for (const TFragment& fragment : Tokenize(format)) pattern += fragment.Text;
    return pattern + "$";
}

TDateFormatCatalogue::TDateFormatCatalogue() {
    entries_.reserve(std::size(kCatalogue));
    for (const char* format : kCatalogue) {
        // Collected in the order of the fragments, so roles[0] belongs to the first group of the
        // pattern, roles[1] to the second, and so on.
        std::vector<std::string> roles;
        if (const TSpecialPattern* special = SpecialPatternOf(format)) {
            roles = special->Roles;
        } else {
            for (const TFragment& fragment : Tokenize(format))
                roles.insert(roles.end(), fragment.Roles.begin(), fragment.Roles.end());
        }
        std::string pattern = PatternOf(format);
        // Must run before the push_back, while the size of entries_ is still the position the new
        // entry will get.
        index_.emplace(format, entries_.size());
        entries_.push_back({format, pattern, std::move(roles), TRegex(pattern)});
    }
}

const TDateFormatCatalogue& TDateFormatCatalogue::Instance() {
    // Compiling all the expressions is costly, so it happens once, at the first call, and every
    // caller shares the result.
    static const TDateFormatCatalogue catalogue;
    return catalogue;
}

// Answers null for a format outside the catalogue, so callers must test the result. The entry
// stays owned by the catalogue.
const TDateFormatEntry* TDateFormatCatalogue::Find(std::string_view format) const {
    auto it = index_.find(format);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

namespace {
// The quoted text when the value begins with the quote: enclosing quotes dropped, doubled
// inner quotes made single; a value whose quote is never closed stays as it is.
std::string Dequoted(const std::string& value, char quote) {
    if (value.empty() || value.front() != quote) return value;
    std::string inner;
    // Starts behind the opening quote. In a value quoted with ', the text 'a''b' gives a'b.
    for (size_t i = 1; i < value.size(); ++i) {
        if (value[i] != quote) {
            inner += value[i];
        } else if (i + 1 < value.size() && value[i + 1] == quote) {
            inner += quote;
            ++i;
        } else {
            // The first quote that is not doubled closes the text, and whatever follows it is
            // dropped.
            return inner;
        }
    }
    return value;
}
}  // namespace

std::string TDateFormatDetector::Detect(std::string_view value) const {
    // Upper case lets letters such as t, z or gmt fit the capitals in the patterns, so
    // 2020-01-02t03:04:05z is found as yyyy-mm-ddThh24:mi:ssZ. Double quotes come off before
    // single ones, so single quotes inside double ones are removed too, but not the other way
    // round.
    std::string v = Dequoted(Dequoted(StrUtil::ToUpper(StrUtil::Trim(value)), '"'), '\'');
    for (const TDateFormatEntry& entry : catalogue_.Entries())
        if (entry.Regex.Match(v)) return entry.Format;
    // An empty value also ends here, since no pattern accepts an empty text.
    return kCannotDetect;
}
