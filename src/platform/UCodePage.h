#pragma once
// Windows-1252 stands in for the system's ANSI code page on every platform.
#include <string>
#include <string_view>

namespace CodePage {

// UTF-8 to Windows-1252; characters the code page lacks become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
// Appends the Windows-1252 form of the UTF-8 text to `out` (the same conversion, no copy).
void AppendAnsi(std::string& out, std::string_view utf8);
// The Windows-1252 byte of a code point, or -1 when the code page lacks it.
int AnsiByteOf(char32_t codePoint);
// Windows-1252 to UTF-8 (the five unassigned bytes map to the C1 controls, as Windows does).
std::string AnsiToUtf8(std::string_view ansi);
// True when every character of the UTF-8 text exists in Windows-1252.
bool FitsAnsi(std::string_view utf8);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t codePoint);
// Decodes the code point at `pos` and advances it; invalid bytes (overlong forms and encoded
// surrogates included) give U+FFFD.
char32_t NextCodePoint(std::string_view utf8, size_t& pos);
// UTF-8 to UTF-16 and back; invalid bytes and lone surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Calls put(char16_t) for each UTF-16 code unit of the UTF-8 text (surrogate pairs split).
template <class Put>
void ForEachUtf16Unit(std::string_view utf8, Put&& put) {
    for (size_t pos = 0; pos < utf8.size();) {
        auto byte = static_cast<unsigned char>(utf8[pos]);
        char32_t cp = byte < 0x80 ? (++pos, byte) : NextCodePoint(utf8, pos);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
}
std::string Utf16ToUtf8(std::u16string_view utf16);

// Appends the Windows-1252 form of the UTF-8 text to `out`; each character the code page
// lacks is handed to standIn(out, codePoint), which appends what stands for it.
template <class StandIn>
void AppendAnsiWith(std::string& out, std::string_view utf8, StandIn&& standIn) {
    for (size_t pos = 0; pos < utf8.size();) {
        size_t ascii = pos;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
        out.append(utf8.data() + pos, ascii - pos);
        if (ascii == utf8.size()) break;
        pos = ascii;
        char32_t cp = NextCodePoint(utf8, pos);
        if (int b = AnsiByteOf(cp); b >= 0)
            out += static_cast<char>(b);
        else
            standIn(out, cp);
    }
}

}  // namespace CodePage
