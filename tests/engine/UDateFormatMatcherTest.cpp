/*
 * Tests where a date format matcher gets its list: the base class has none, and the file matcher
 * asks a callback for the current parser at each request.
 */
#include <gtest/gtest.h>

#include "engine/UDateFormatMatcher.h"
#include "engine/UPostgresDateFormatParser.h"
#include "support/URegionalSettingsGuard.h"

TEST(DateFormatMatcher, TheBaseMatcherOffersNothing) {
    TDateFormatMatcher matcher;
    EXPECT_TRUE(matcher.GetFormatList().empty());
}

TEST(DateFormatMatcher, FileMatcherAsksTheStructuresCurrentParser) {
    TRegionalSettingsGuard english;
    std::unique_ptr<TDateFormatParser> parser = std::make_unique<TPostgresDateFormatParser>();
    // The lambda holds the owning pointer by reference, so later calls see its replacement; a
    // copied raw pointer would dangle.
    TFileDateFormatMatcher matcher([&] { return parser.get(); });
    std::vector<std::string> postgres = matcher.GetFormatList();
    EXPECT_EQ(postgres.size(), 85u);
    EXPECT_NE(std::find(postgres.begin(), postgres.end(), "YYYY-MM-DD"), postgres.end());

    // The structure replaced its parser: the matcher follows it.
    parser = std::make_unique<TDateFormatParser>();
    EXPECT_NE(matcher.GetFormatList(), postgres);
    // The callback now returns null, which must give an empty list.
    parser.reset();
    EXPECT_TRUE(matcher.GetFormatList().empty());
}
