/*
 * Gives the fuzz targets one scratch folder per process, files written into it, and small helpers
 * for cutting input, listing date formats and checking results. WriteScratchFile goes through
 * ScratchDir, so the first file written also creates the folder and sets VELLMAR_HOME if nothing
 * did so before. Failures here abort instead of throwing, so RefusedCleanly cannot take them for a
 * refusal.
 */
#include "UFuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/UDateFormatDetector.h"
#include "engine/UDateFormatParser.h"
#include "platform/UExceptions.h"

namespace FuzzSupport {

const std::string& ScratchDir() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vellmar-fuzz-XXXXXX";
        // mkdtemp replaces the six X characters in place, so pattern holds the real path
        // afterwards.
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        setenv("VELLMAR_HOME", (pattern + "/home").c_str(), 1);
        return pattern;
    }();
    return dir;
}

std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
    std::string path = ScratchDir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // close flushes what is still buffered, so the check comes after it.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

std::vector<std::string> SplitAt(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        // Cut at commas, "a,,b" gives a, an empty part and b; "a," ends with an empty part.
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

std::vector<std::string> DateFormatChoices(TDateFormatParser& parser) {
    std::vector<std::string> choices = parser.FormatList();
    for (const TDateFormatEntry& entry : TDateFormatCatalogue::Instance().Entries())
        choices.push_back(entry.Format);
    choices.push_back(TDateFormatParser::kDetectPerRecord);
    return choices;
}

}  // namespace FuzzSupport
