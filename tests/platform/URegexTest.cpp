/*
 * Pins what a match reports (group texts, offset and length) and how invalid text and malformed
 * patterns are handled.
 */
#include <gtest/gtest.h>

#include "platform/UExceptions.h"
#include "platform/URegex.h"

TEST(Regex, MatchesWithGroupsUpToTheLastOneThatTookPart) {
    // Only the end is anchored, so the search moves on until the rest of the text fits: the plus
    // sign at offset 8 starts the six characters of +01:00.
    TRegex zone("[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$");
    TRegexMatch match;
    ASSERT_TRUE(zone.Match("14:07:09+01:00", &match));
    EXPECT_EQ(match.Groups, (std::vector<std::string>{"+01:00", "01", "00"}));
    EXPECT_EQ(match.Offset, 8u);
    EXPECT_EQ(match.Length, 6u);

    TRegex optional("^(a)(b)?(c)?$");
    ASSERT_TRUE(optional.Match("a", &match));
    EXPECT_EQ(match.Groups.size(), 2u);  // groups after the last one taking part are left off
    // Here b takes no part but the later c does, so b keeps its place as an empty string and c
    // stays at index 3.
    ASSERT_TRUE(TRegex("^(a)(b)?(c)$").Match("ac", &match));
    EXPECT_EQ(match.Groups, (std::vector<std::string>{"ac", "a", "", "c"}));

    EXPECT_FALSE(TRegex("^\\d+$").Match("12a"));
    // Invalid UTF-8 simply does not match.
    EXPECT_FALSE(TRegex("^x$").Match("\xff"));
    EXPECT_TRUE(TRegex("^([^\\d\\s]*)$").Match("März", &match));
    EXPECT_EQ(match.Groups[1], "März");
    // The pattern is compiled on construction, so a malformed one throws before any Match call.
    EXPECT_THROW(TRegex("(unclosed"), EVellmarError);
}
