#pragma once
// Text helpers shared by every layer. Text is UTF-8 std::string; where a rule counts
// characters it counts UTF-16 code units, as the stored formats do.
#include <string>
#include <string_view>
#include <vector>

namespace StrUtil {

std::string ToLower(std::string_view text);  // ASCII letters only
std::string ToUpper(std::string_view text);  // ASCII letters only
bool SameText(std::string_view a, std::string_view b);
bool ContainsText(std::string_view text, std::string_view part);  // ignoring ASCII case
bool StartsText(std::string_view text, std::string_view prefix);
bool EndsText(std::string_view text, std::string_view suffix);
std::string Trim(std::string_view text);  // blanks and control characters at both ends
std::vector<std::string> Split(std::string_view text, char separator);
// Splits at CR LF, LF or CR; a final line break does not start an empty line.
std::vector<std::string> SplitLines(std::string_view text);

// Number of UTF-16 code units the UTF-8 text takes.
size_t Utf16Length(std::string_view utf8);
// The first `units` UTF-16 code units of the text (a surrogate pair is never cut in half).
std::string Utf16Left(std::string_view utf8, size_t units);
// The last `units` UTF-16 code units of the text.
std::string Utf16Right(std::string_view utf8, size_t units);
bool IsValidUtf8(std::string_view text);
// `count` UTF-16 code units from the 1-based unit position `start` (Delphi's Copy).
std::string Utf16Copy(std::string_view utf8, size_t start, size_t count);

// Every occurrence of `from` replaced by `to` (letter case counts).
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// The first `count` occurrences of `from` replaced by `to`, searching on after each one.
std::string ReplaceFirst(std::string_view text, std::string_view from, std::string_view to,
                         size_t count = 1);

// Case-insensitive ordering for maps keyed by names.
struct LessText {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

}  // namespace StrUtil
