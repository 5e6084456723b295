#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "writers/UParquetValues.h"

namespace {

constexpr uint32_t kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184;

// The number a date (days) or time stamp (microseconds) text is written as; nullopt when it
// is refused.
std::optional<int64_t> Written(uint32_t oid, const std::string& text) {
    TParquetColumnPlan plan = ParquetColumnFor("c", TServerType{oid, -1}, false);
    std::string out;
    try {
        AppendParquetValue(plan, text, out);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (out.size() == 4) {
        int32_t days;
        std::memcpy(&days, out.data(), 4);
        return days;
    }
    int64_t micros;
    std::memcpy(&micros, out.data(), 8);
    return micros;
}

}  // namespace

// Dates and time stamps in every form the server writes give their numbers (four-digit years,
// longer ones, BC, fractions, offsets with and without minutes and seconds); what is no such
// form stays refused.
TEST(ParquetValues, DatesAndTimeStampsInEveryFormTheServerWrites) {
    struct TCase {
        uint32_t Oid;
        const char* Text;
        std::optional<int64_t> Value;
    };
    const TCase cases[] = {
        {kDate, "1970-01-01", 0},
        {kDate, "2000-03-01", 11017},
        {kDate, "0001-01-01", -719162},
        {kDate, "9999-12-31", 2932896},
        {kDate, "12345-01-01", 3789391},
        {kDate, "0044-03-15 BC", -735160},
        {kDate, "2024-13-01", std::nullopt},
        {kDate, "2024-01-1", std::nullopt},
        {kDate, "2024-01-01 ", std::nullopt},
        {kDate, "infinity", std::nullopt},
        {kTimestamp, "1970-01-01 00:00:00", 0},
        {kTimestamp, "2024-02-29 23:59:59.999999", 1709251199999999},
        {kTimestamp, "2024-01-01 00:00:00.5", 1704067200500000},
        {kTimestamp, "2024-01-01 24:00:00", 1704153600000000},
        {kTimestamp, "0044-03-15 00:00:00 BC", -735160 * 86400000000LL},
        {kTimestamp, "2024-01-01 00:00:00.1234567", std::nullopt},
        {kTimestamp, "2024-01-01 00:00:00.", std::nullopt},
        {kTimestamp, "2024-01-01T00:00:00", std::nullopt},
        {kTimestamp, "2024-01-01 00:60:00", std::nullopt},
        {kTimestamp, "2024-01-01 00:00:00+00", std::nullopt},
        {kTimestampTz, "2024-06-01 12:00:00+05:30", 1717223400000000},
        {kTimestampTz, "2024-06-01 06:30:00-00", 1717223400000000},
        {kTimestampTz, "1900-01-01 00:00:00+00:19:32", -2208989972000000},
        {kTimestampTz, "0044-03-15 00:00:00+00 BC", -735160 * 86400000000LL},
        {kTimestampTz, "2024-06-01 12:00:00", std::nullopt},
        {kTimestampTz, "2024-06-01 12:00:00+5", std::nullopt},
        {kTimestampTz, "2024-06-01 12:00:00+05:", std::nullopt},
        {kTimestampTz, "-infinity", std::nullopt},
    };
    for (const TCase& c : cases) EXPECT_EQ(Written(c.Oid, c.Text), c.Value) << c.Text;
}
