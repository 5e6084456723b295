/*
 * Checks the password scrambling against fixed vectors, in both directions. The pass phrase can
 * come from the settings store, while the vectors hold only for the default one. Each test
 * therefore starts with a scratch home.
 */
#include <gtest/gtest.h>

#include "db/UCryptUtil.h"
#include "platform/USettingsStore.h"
#include "support/UTestSupport.h"

using TestSupport::MessageOf;

// Expected texts computed independently: `openssl enc -des-ecb -nopad` with the key made
// of the first 8 upper-case hex digits of MD5 of the default pass phrase.
TEST(CryptUtil, ScramblesToKnownVectorsAndBack) {
    TestSupport::UseScratchHome();
    struct {
        std::string password;
        std::string scrambled;
    } cases[] = {
        {"abcdefgh", "f635893f25924c47"},
        {"abcdefghi", "f635893f25924c47151f2c0acdcd4189"},
        {"pässwörd", "87db800162c3b11fb1c48ff32d427d5f"},  // UTF-8 bytes, 10 of them
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        // The cipher works on blocks of 8 bytes: 8 bytes give 16 hex digits, 9 or 10 bytes give
        // 32. In ECB mode equal blocks scramble alike, so the first two cases share their first 16
        // digits.
        EXPECT_EQ(ScramblePassword(c.password), c.scrambled);
        EXPECT_EQ(UnscramblePassword(c.scrambled), c.password);
    }
    EXPECT_EQ(UnscramblePassword("F6F5563591D1B4B2"), "abcdefgh");  // upper-case digits too
}

TEST(CryptUtil, RefusesATrailingNulAndTextsThatAreNotHex) {
    TestSupport::UseScratchHome();
    // The explicit length keeps the NUL in the string; without it the text would end at "abc".
    EXPECT_EQ(MessageOf([] { ScramblePassword(std::string("abc\0", 4)); }),
              "Error: the last char is NULL char.");
    EXPECT_EQ(MessageOf([] { UnscramblePassword("f691360b32381p7w"); }), "Error: not a Hex String");
    // Fifteen digits, each valid: an odd count is refused too.
    EXPECT_EQ(MessageOf([] { UnscramblePassword("f635893f25924c4"); }), "Error: not a Hex String");
}

TEST(CryptUtil, ThePassPhraseComesFromTheSettingsStore) {
    TestSupport::UseScratchHome();
    std::string withDefault = ScramblePassword("secret");
    TSettingsStore().WriteString("Software\\Korvanta\\Vellmar", "PassPhrase", "another");
    std::string withSetting = ScramblePassword("secret");
    EXPECT_NE(withSetting, withDefault);
    EXPECT_EQ(UnscramblePassword(withSetting), "secret");
}
