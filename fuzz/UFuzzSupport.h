#pragma once
// Shared pieces of the fuzz targets: a private scratch folder standing in for the user's
// home, files written from the fuzzer's bytes, and the rule that only our own errors
// (EVellmarError) count as a clean refusal: anything else escapes and is reported.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UExceptions.h"

class TDateFormatParser;

namespace FuzzSupport {

// A folder of this process, created on first use; VELLMAR_HOME points into it, so the
// settings store and the user folders never touch a real home.
const std::string& ScratchDir();
// Writes the bytes to ScratchDir()/name and returns the path.
std::string WriteScratchFile(const std::string& name, std::string_view bytes);

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
// The text cut at every occurrence of the separator (an empty text gives one empty part).
std::vector<std::string> SplitAt(std::string_view text, char separator);

// Runs the call; a refusal through EVellmarError is an acceptable outcome.
template <class F>
bool RefusedCleanly(F&& call) {
    try {
        call();
        return false;
    } catch (const EVellmarError&) {
        return true;
    }
}

// The date formats worth choosing from for the parser's kind: its list, every catalogue
// format, and detection per record.
std::vector<std::string> DateFormatChoices(TDateFormatParser& parser);

// Aborts with a message, so libFuzzer records the input, when an invariant does not hold.
void Require(bool condition, const char* what);

}  // namespace FuzzSupport
