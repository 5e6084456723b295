/*
 * Guards two things that depend on each other: the ordered list of date formats with the pattern
 * behind a name, and the detector that names the format of a text. The order is part of the
 * behaviour, since several patterns can take the same text and the earlier entry wins. So the
 * first test fixes positions, names and pattern texts, and the second runs sample values through
 * one detector and compares the names it returns.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/UDateFormatDetector.h"

// Moving or inserting an entry shifts these positions and can change what is detected. 03/05/2024
// reads as both entry 2 and entry 4, and entry 2 makes it a month first date.
TEST(DateFormatCatalogue, HoldsTheFormatsInDetectionOrderWithTheirPatterns) {
    const auto& entries = TDateFormatCatalogue::Instance().Entries();
    ASSERT_EQ(entries.size(), 88u);
    EXPECT_EQ(entries[0].Format, "dd/mon/yyyy:hh24:mi:ss TZR");
    EXPECT_EQ(entries[2].Format, "mm/dd/yyyy");
    EXPECT_EQ(entries[4].Format, "dd/mm/yyyy");
    EXPECT_EQ(entries[58].Format, "ISODate");
    EXPECT_EQ(entries[84].Format, "yyyy-mm-dd hh24:mi:ss UTC");
    EXPECT_EQ(entries[87].Format, "Excel DateTime");
    std::set<std::string> distinct;
    for (const auto& entry : entries) distinct.insert(entry.Format);
    EXPECT_EQ(distinct.size(), 88u);

    struct Case {
        const char* format;
        const char* pattern;
    } cases[] = {
        {"yyyy-mm-dd hh24:mi",
         R"(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)"},
        {"yyyymmdd", R"(^(19|20)(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)"},
        {"yyyymm", R"(^(\d{4})(1[0-2]|0[0-9])$)"},
        {"dd mon yy", R"(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{2})$)"},
        {"hh24:mi:ss AM",
         R"(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)"},
        {"yyyy-mm-ddThh24:mi:ss.fZ",
         R"(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d)Z$)"},
        {"dy mon dd yyyy hh24:mi:ss GMTTZR",
         R"(^\w{3}\s+([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+(GMT)[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)"},
        {"ISODate", "^ISODATE"},
        {"Excel Time", R"(^0\.(\d*)$)"},
        {"Excel Date", R"(^(\d{1,5})$)"},
        {"Excel DateTime", R"(^(\d{1,5})\.(\d*)$)"},
    };
    // Whole pattern texts are compared, so a change to a fragment shared by several formats shows
    // up here even when no sample value notices it.
    for (const auto& c : cases)
        EXPECT_EQ(TDateFormatCatalogue::PatternOf(c.format), c.pattern) << c.format;
    // Find ignores case but hands back the stored name; for an unknown name it returns null, so
    // check the result before using it.
    EXPECT_EQ(TDateFormatCatalogue::Instance().Find("YYYY-MM-DD")->Format, "yyyy-mm-dd");
    EXPECT_EQ(TDateFormatCatalogue::Instance().Find("yyyy-mm-dd hh24.mi.ss.ff"), nullptr);
    EXPECT_EQ(TDateFormatCatalogue::FragmentRoles().size(), 14u);
}

// The values show which format has to give way. 13/05/2024 falls through to day first because the
// month pattern does not take 13. 240305 would also read as year 2403 and month 05, so yymmdd has
// to be tried before yyyymm; 202403 as yymmdd would need month 24 and so reaches yyyymm.
TEST(DateFormatDetector, NamesTheFirstMatchingFormat) {
    struct Case {
        const char* value;
        const char* format;
    } cases[] = {
        {"2024-03-05", "yyyy-mm-dd"},
        {"03/05/2024", "mm/dd/yyyy"},  // month first wins when both read
        {"13/05/2024", "dd/mm/yyyy"},
        {"05.03.2024", "dd.mm.yyyy"},
        {"20240305", "yyyymmdd"},
        {"18991231", "Cannot Detect"},  // the year of a compact date begins with 19 or 20
        {"240305", "yymmdd"},
        {"202403", "yyyymm"},
        {"12345", "Excel Date"},
        {"0.25", "Excel Time"},
        {"45000.5", "Excel DateTime"},
        {"\"2024-03-05\"", "yyyy-mm-dd"},
        {"'2024-03-05'", "yyyy-mm-dd"},
        {"  2024-03-05 ", "yyyy-mm-dd"},
        {"\"2024-03-05", "Cannot Detect"},  // a quote that is never closed stays
        {"2024-03-05t14:07:09", "yyyy-mm-ddThh24:mi:ss"},
        {"2024-03-05T14:07:09", "yyyy-mm-ddThh24:mi:ss"},
        {"2024-03-05 14:07:09+01:00", "yyyy-mm-dd hh24:mi:ssTZR"},
        {"2024-03-05 14:07:09", "yyyy-mm-dd hh24:mi:ss"},
        {"2024-03-05 14:07:09.123", "yyyy-mm-dd hh24:mi:ss.fff"},
        {"2024-03-05T14:07:09.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ"},
        {"Tue, 05 Mar 2024", "dy, dd mon yyyy"},
        {"Tue Mar 05 2024 14:07:09 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR"},
        {"05-03-24 14:07", "dd-mm-yy hh24:mi"},
        {"ISODate(\"2024-03-05T14:07:09.000Z\")", "ISODate"},
        {"isodate(\"2024-03-05\")", "ISODate"},
        {"05 Mar 2024", "dd mon yyyy"},
        {"Mar 05, 2024", "mon dd, yyyy"},
        {"02:07:09 PM", "hh24:mi:ss AM"},
        {"2024-03-05 14:07:09 UTC", "yyyy-mm-dd hh24:mi:ss UTC"},
        {"N/A", "Cannot Detect"},
        {"", "Cannot Detect"},
    };
    TDateFormatDetector detector;
    for (const auto& c : cases) EXPECT_EQ(detector.Detect(c.value), c.format) << c.value;
}
