/*
 * Checks how a column of sample rows gets its date format name: a base matcher that knows no
 * format, and a file matcher that passes the column to whichever parser its callback returns. An
 * empty text means that no format was found.
 */
#include <gtest/gtest.h>

#include "engine/UDateFormatMatcher.h"
#include "engine/UPostgresDateFormatParser.h"
#include "support/URegionalSettingsGuard.h"

TEST(DateFormatMatcher, TheBaseMatcherMatchesNothing) {
    TDateFormatMatcher matcher;
    EXPECT_EQ(matcher.MatchColumn("born", 0, {{"2024-03-05"}}), "");
    EXPECT_TRUE(matcher.GetFormatList().empty());
}

TEST(DateFormatMatcher, FileMatcherAsksTheStructuresCurrentParser) {
    TRegionalSettingsGuard english;
    std::unique_ptr<TDateFormatParser> parser = std::make_unique<TPostgresDateFormatParser>();
    // The callback is asked again on later calls, so a parser replaced or removed in between is
    // noticed and no stale pointer is used.
    TFileDateFormatMatcher matcher([&] { return parser.get(); });
    TSampleRows rows = {{"2024-03-05", "45000", "202403", "N/A", "2024-03-05 14:07:09.5"},
                        {"2024-03-06", "45001", "202404", "", "2024-03-05 14:07:09.25"}};
    EXPECT_EQ(matcher.MatchColumn("born", 0, rows), "YYYY-MM-DD");
    // Digits alone are not claimed as a date, although 45000 and 202403 by themselves fit Excel
    // Date and yyyymm.
    EXPECT_EQ(matcher.MatchColumn("serial", 1, rows), "");
    EXPECT_EQ(matcher.MatchColumn("month", 2, rows), "");
    EXPECT_EQ(matcher.MatchColumn("note", 3, rows), "");
    EXPECT_EQ(matcher.MatchColumn("stamp", 4, rows), "YYYY-MM-DD HH24:MI:SS.MS");
    EXPECT_EQ(matcher.MatchColumn("beyond", 5, rows), "");
    EXPECT_EQ(matcher.GetFormatList().size(), 85u);

    // The structure replaced its parser: the matcher follows it.
    parser = std::make_unique<TDateFormatParser>();
    EXPECT_EQ(matcher.MatchColumn("born", 0, rows), "yyyy-mm-dd");
    parser.reset();
    EXPECT_EQ(matcher.MatchColumn("born", 0, rows), "");
    EXPECT_TRUE(matcher.GetFormatList().empty());
}
