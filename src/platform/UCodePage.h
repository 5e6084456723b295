#pragma once
// Windows-1252 stands in for the system's ANSI code page on every platform.
#include <string>
#include <string_view>

namespace CodePage {

// UTF-8 to Windows-1252; characters the code page lacks become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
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
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace CodePage
