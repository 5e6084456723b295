#pragma once
// A calendar date-time with milliseconds, and the spreadsheet serial form of dates: a day
// count whose day 0 is 1899-12-30 and whose fraction is the time of day.
#include <optional>
#include <string>
#include <string_view>

struct TDateTime {
    int Year = 1900;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;

    bool operator==(const TDateTime&) const = default;
    // A real calendar day (years 1 to 9999) and a time of day below 24:00.
    bool IsValid() const;
    // The local date-time now.
    static TDateTime Now();
    // The date-time of a serial day count, or none outside years 1 to 9999 (or not finite).
    static std::optional<TDateTime> FromSerial(double serial);
};

// Formats with the letter codes yyyy, yy, mm, m, dd, d, hh, h, nn, n, ss, s, zzz (any letter
// case); text in double or single quotes and every other character are copied.
std::string FormatDateTime(std::string_view pattern, const TDateTime& value);
