#pragma once
// A set of byte values that text writers must treat specially (quotes, line breaks,
// controls), and the search for the next such byte. Most values hold none, so the search
// tests sixteen bytes at a time where the processor allows and checks single bytes only in a
// block that may hold one.
#include <array>
#include <cstddef>
#include <string_view>

class TByteSet {
public:
    constexpr TByteSet() = default;
    constexpr explicit TByteSet(const std::array<bool, 256>& members) { Assign(members); }

    constexpr void Assign(const std::array<bool, 256>& members) {
        members_ = members;
        anyControl_ = false;
        namedCount_ = 0;
        for (int c = 0; c < 256; ++c) {
            if (!members[c]) continue;
            if (c < 0x20) {
                anyControl_ = true;
            } else if (namedCount_ < kMaxNamed) {
                named_[namedCount_++] = static_cast<char>(c);
            } else {
                namedCount_ = kMaxNamed + 1;  // too many for the block test
                break;
            }
        }
    }

    bool Contains(char c) const { return members_[static_cast<unsigned char>(c)]; }

    // The position of the first member at or after `pos`, or text.size() when none.
    size_t FindFirst(std::string_view text, size_t pos = 0) const;

private:
    static constexpr int kMaxNamed = 6;
    std::array<bool, 256> members_{};
    // For the block test: every member is a control (below 0x20) or one of the named bytes.
    std::array<char, kMaxNamed> named_{};
    int namedCount_ = 0;
    bool anyControl_ = false;
};
