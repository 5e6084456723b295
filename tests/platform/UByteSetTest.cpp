// The block search of TByteSet must find exactly what a byte-by-byte search finds, for sets
// with and without controls, with many named bytes, and at every offset around the blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/UByteSet.h"

namespace {

std::array<bool, 256> Members(std::string_view bytes, bool controlsExceptBreaks = false) {
    std::array<bool, 256> members{};
    for (char c : bytes) members[static_cast<unsigned char>(c)] = true;
    if (controlsExceptBreaks)
        for (int c = 0; c < 0x20; ++c) members[c] = c != '\t' && c != '\n' && c != '\r';
    return members;
}

size_t NaiveFind(const std::array<bool, 256>& members, std::string_view text, size_t pos) {
    while (pos < text.size() && !members[static_cast<unsigned char>(text[pos])]) ++pos;
    return pos;
}

}  // namespace

TEST(ByteSet, BlockSearchAgreesWithAByteByByteSearch) {
    const std::array<bool, 256> sets[] = {
        Members(""),
        Members("\"\r\n"),
        Members("&<>'\"\xEF", true),   // six named bytes and some controls
        Members("&<>'\"\xEF]", true),  // too many named bytes for the block test
        Members(std::string_view("\0\x1F\x7F\x80\xFF", 5)),
    };
    std::mt19937 random(20261214);
    // Mostly plain letters, now and then a byte from the edges of the ranges the test uses.
    const std::string rare = std::string("\"\r\n\t&<>'\xEF]\x1F\x20\x7F\x80\xFF", 15) + '\0';
    for (const auto& members : sets) {
        TByteSet set(members);
        for (int round = 0; round < 2000; ++round) {
            std::string text(random() % 70, 'a');
            for (char& c : text)
                c = random() % 8 == 0 ? rare[random() % rare.size()]
                                      : static_cast<char>('a' + random() % 26);
            for (size_t pos = 0; pos <= text.size(); ++pos)
                ASSERT_EQ(set.FindFirst(text, pos), NaiveFind(members, text, pos))
                    << "text of " << text.size() << " bytes from " << pos;
        }
    }
}
