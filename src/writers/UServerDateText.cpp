#include "writers/UServerDateText.h"

namespace ServerDateText {

bool IsInfinite(std::string_view text) {
    return text == "infinity" || text == "-infinity";
}

namespace {
// Reads digits at `at` (at least `min` of them).
std::optional<int64_t> Digits(std::string_view text, size_t& at, size_t min, size_t max) {
    size_t start = at;
    int64_t value = 0;
    while (at < text.size() && at - start < max && text[at] >= '0' && text[at] <= '9')
        value = value * 10 + (text[at++] - '0');
    if (at - start < min) return std::nullopt;
    return value;
}

// Exactly two digits at `at`, which moves past them; -1 when there are not two. The fields of
// a date and a time take this short way: a run exports millions of them.
inline int Two(std::string_view text, size_t& at) {
    if (at + 2 > text.size()) return -1;
    unsigned a = static_cast<unsigned char>(text[at]) - '0';
    unsigned b = static_cast<unsigned char>(text[at + 1]) - '0';
    if (a > 9 || b > 9) return -1;
    at += 2;
    return static_cast<int>(a * 10 + b);
}

// Days from 1970-01-01 to the proleptic Gregorian date (the year in astronomical numbering).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    if (y >= 0 && y <= 9999) {
        // Nearly every date: in unsigned arithmetic the divisions become multiplications.
        const auto uy = static_cast<uint32_t>(y);
        const uint32_t era = uy / 400, yoe = uy - era * 400;
        const uint32_t doy = (153 * static_cast<uint32_t>(m > 2 ? m - 3 : m + 9) + 2) / 5 +
                             static_cast<uint32_t>(d) - 1;
        const uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return static_cast<int64_t>(era) * 146097 + doe - 719468;
    }
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

bool ParseTime(std::string_view text, size_t& at, int64_t& micros) {
    int h = Two(text, at);
    if (h < 0 || at >= text.size() || text[at++] != ':') return false;
    int m = Two(text, at);
    if (m < 0 || at >= text.size() || text[at++] != ':') return false;
    int s = Two(text, at);
    if (s < 0) return false;
    int64_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        size_t start = at;
        auto f = Digits(text, at, 1, 6);
        if (!f) return false;
        fraction = *f;
        for (size_t i = at - start; i < 6; ++i) fraction *= 10;
        if (at < text.size() && text[at] >= '0' && text[at] <= '9') return false;
    }
    if (h > 24 || m > 59 || s > 60) return false;
    micros = ((h * 60 + m) * 60 + s) * int64_t{1000000} + fraction;
    return true;
}

namespace {
bool ReadDateText(std::string_view text, bool withTime, bool withOffset, TDateParts& parts) {
    size_t at = 0;
    // Nearly every year has four digits: read without the loop that longer ones take.
    std::optional<int64_t> y;
    int high = Two(text, at), low = high < 0 ? -1 : Two(text, at);
    if (low >= 0 && (at >= text.size() || text[at] == '-')) {
        y = high * 100 + low;
    } else {
        at = 0;
        y = Digits(text, at, 4, 9);
    }
    if (!y || at >= text.size() || text[at++] != '-') return false;
    int mo = Two(text, at);
    if (mo < 0 || at >= text.size() || text[at++] != '-') return false;
    int d = Two(text, at);
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    if (withTime) {
        if (at >= text.size() || text[at++] != ' ' || !ParseTime(text, at, parts.Micros))
            return false;
    }
    if (withOffset) {
        if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return false;
        int sign = text[at++] == '-' ? -1 : 1;
        int oh = Two(text, at);
        if (oh < 0) return false;
        int64_t seconds = oh * 3600;
        for (int part = 0; part < 2 && at < text.size() && text[at] == ':'; ++part) {
            ++at;
            int v = Two(text, at);
            if (v < 0) return false;
            seconds += part == 0 ? v * 60 : v;
        }
        parts.OffsetSeconds = sign * seconds;
    }
    int64_t year = *y;
    if (text.substr(at) == " BC") {
        year = 1 - year;
        at = text.size();
    }
    if (at != text.size()) return false;
    parts.Days = DaysFromCivil(year, mo, d);
    return true;
}
}  // namespace

std::optional<TDateParts> ParseDateText(std::string_view text, bool withTime, bool withOffset) {
    // The parts are read into the result itself: built apart and copied out, they cost a
    // third of the time of reading a date.
    std::optional<TDateParts> parts(std::in_place);
    if (!ReadDateText(text, withTime, withOffset, *parts)) parts.reset();
    return parts;
}

}  // namespace ServerDateText
