#pragma once
// The fixed catalogue of named date formats with the regular expression that recognises each,
// and the detector that names the format of one value.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/URegex.h"
#include "platform/UStrUtil.h"

// One catalogue format: its pattern, compiled once, and the role of each capture group
// ("YEAR_4_REG", "MONTH_W_REG", ...; empty for a group that carries no date part).
struct TDateFormatEntry {
    std::string Format;
    std::string Pattern;
    std::vector<std::string> GroupRoles;
    TRegex Regex;
};

// The 88 formats in detection order; shared, immutable, built on first use.
class TDateFormatCatalogue {
public:
    static const TDateFormatCatalogue& Instance();

    const std::vector<TDateFormatEntry>& Entries() const { return entries_; }
    // The entry of a format, ignoring letter case; none for a format outside the catalogue.
    const TDateFormatEntry* Find(std::string_view format) const;

    // Fragment text = role of the date part it reads.
    static const std::vector<std::pair<std::string, std::string>>& FragmentRoles();
    // The pattern of a format written in the date-pattern language ("yyyy-mm-dd hh24:mi"),
    // with the catalogue's special patterns for the formats that have one.
    static std::string PatternOf(const std::string& format);

private:
    TDateFormatCatalogue();
    std::vector<TDateFormatEntry> entries_;
    std::map<std::string, size_t, StrUtil::LessText> index_;
};

class TDateFormatDetector {
public:
    static constexpr const char* kCannotDetect = "Cannot Detect";

    TDateFormatDetector() : catalogue_(TDateFormatCatalogue::Instance()) {}
    // The first catalogue format whose pattern matches the value, once trimmed, upper-cased and
    // taken out of enclosing double or single quotes; "Cannot Detect" when none does.
    std::string Detect(std::string_view value) const;

private:
    const TDateFormatCatalogue& catalogue_;
};
