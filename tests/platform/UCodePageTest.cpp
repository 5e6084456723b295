#include <gtest/gtest.h>

#include <algorithm>

#include "platform/UCodePage.h"
#include "platform/UStrUtil.h"

TEST(CodePage, Windows1252BothWays) {
    // "€ Œ ž é ÿ" and a character the code page lacks.
    std::string utf8 = "\xE2\x82\xAC \xC5\x92 \xC5\xBE \xC3\xA9 \xC3\xBF \xE4\xB8\xAD";
    EXPECT_EQ(CodePage::Utf8ToAnsi(utf8), "\x80 \x8C \x9E \xE9 \xFF ?");
    EXPECT_EQ(CodePage::AnsiToUtf8("\x80 \x8C \x9E \xE9 \xFF"), utf8.substr(0, utf8.size() - 4));
    EXPECT_EQ(CodePage::AnsiToUtf8("\x81"), "\xC2\x81");  // unassigned byte keeps its C1 control
    EXPECT_FALSE(CodePage::FitsAnsi(utf8));
    EXPECT_TRUE(CodePage::FitsAnsi(utf8.substr(0, utf8.size() - 4)));
}

TEST(StrUtil, Utf16CountsAndCuts) {
    std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z
    EXPECT_EQ(StrUtil::Utf16Length(text), 5u);
    EXPECT_EQ(StrUtil::Utf16Left(text, 3), "a\xC3\xA9");  // never half a surrogate pair
    EXPECT_EQ(StrUtil::Utf16Left(text, 4), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(StrUtil::Utf16Right(text, 3), "\xF0\x9F\x98\x80z");
    EXPECT_EQ(StrUtil::SplitLines("a\r\nb\nc\rd\r\n"),
              (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(CodePage, Utf16BothWaysAndInvalidUtf8) {
    std::string text = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // a é 日 😀
    std::u16string wide = CodePage::Utf8ToUtf16(text);
    EXPECT_EQ(wide, (std::u16string{u'a', 0xE9, 0x65E5, 0xD83D, 0xDE00}));
    EXPECT_EQ(CodePage::Utf16ToUtf8(wide), text);
    EXPECT_EQ(CodePage::Utf16ToUtf8(std::u16string{u'x', 0xD800, u'y'}), "x\xEF\xBF\xBDy");
    // Overlong forms, encoded surrogates, values past U+10FFFF and cut sequences.
    for (std::string bad :
         {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97"}) {
        EXPECT_FALSE(StrUtil::IsValidUtf8(bad)) << bad;
        std::u16string decoded = CodePage::Utf8ToUtf16(bad);
        EXPECT_TRUE(std::all_of(decoded.begin(), decoded.end(), [](char16_t c) {
            return c == 0xFFFD;
        })) << bad;
    }
    EXPECT_TRUE(StrUtil::IsValidUtf8(text));
}
