// The source tree builds in one direction: a unit may include its own layer and the layers
// below it, never one above. The libraries of src/CMakeLists.txt link in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/UTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Bottom to top.
const std::vector<std::string> kLayers = {"platform", "engine",  "workbook", "db",
                                          "writers",  "session", "app",      "ui"};
// Headers generated into the build folder, by the layer that owns them.
const std::vector<std::pair<std::string, std::string>> kGeneratedHeaders = {
    {"UVersion.h", "platform"}};

// The position in kLayers is the rank, from 0 for platform to 7 for ui. An unknown name gives -1,
// which callers must test first, because it would otherwise compare as lower than any layer.
int RankOf(const std::string& layer) {
    auto it = std::find(kLayers.begin(), kLayers.end(), layer);
    return it == kLayers.end() ? -1 : static_cast<int>(it - kLayers.begin());
}

// One line per include that breaks the order: "file:line: includes X (layer above)".
std::vector<std::string> LayerViolations(const fs::path& root) {
    // Matches quoted includes alone, so system headers in angle brackets are ignored. Spaces
    // around the hash sign are allowed, as the preprocessor allows them too.
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> violations;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        // A path relative to the root begins with the layer folder, and it keeps the messages the
        // same wherever the tree is stored.
        fs::path relative = fs::relative(entry.path(), root);
        std::string where = relative.generic_string();
        // The program entry at the top of the tree wires every layer together.
        if (relative.parent_path().empty()) continue;
        // Only the first folder counts, so ui/main/UForm.cpp belongs to ui.
        std::string layer = relative.begin()->string();
        int rank = RankOf(layer);
        // Without a rank there is nothing to compare the includes with, so the file is reported
        // once and its lines are skipped.
        if (rank < 0) {
            violations.push_back(where + ": is in no layer (" + layer + "/)");
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, kInclude)) continue;
            std::string included = match[1];
            std::string target;
            auto slash = included.find('/');
            // The part before the first slash names the target layer. A bare name is accepted if
            // it is a known generated header, so UVersion.h counts as platform; another bare name,
            // such as that of a sibling file, finds no owner and is reported.
            if (slash != std::string::npos) {
                target = included.substr(0, slash);
            } else {
                for (const auto& [name, owner] : kGeneratedHeaders)
                    if (name == included) target = owner;
            }
            std::string at = where + ":" + std::to_string(number) + ": includes \"" + included;
            // An equal rank is allowed, since a layer may include itself. From engine (1),
            // platform (0) passes and writers (4) is reported.
            int targetRank = RankOf(target);
            if (targetRank < 0)
                violations.push_back(at + "\", which is in no layer");
            else if (targetRank > rank)
                violations.push_back(at + "\" of " + target + ", a layer above " + layer);
        }
    }
    // A directory iterator promises no order, so sorting is what makes the result comparable with
    // a fixed list.
    std::sort(violations.begin(), violations.end());
    return violations;
}

TEST(LayerIncludes, NoUnitOfSrcIncludesALayerAboveItsOwn) {
    std::vector<std::string> violations = LayerViolations(VELLMAR_SOURCE_DIR);
    // Joins the findings into one message, so a single failed run names each offending include.
    std::string all;
    for (const std::string& v : violations) all += v + "\n";
    EXPECT_TRUE(violations.empty()) << all;
}

// Builds a small tree with known mistakes, to show that the check above would notice them and does
// not pass merely because it finds nothing.
TEST(LayerIncludes, UpwardSiblingAndUnknownIncludesAreNamedWithFileAndLine) {
    fs::path root = TestSupport::ScratchDir() + "layer_tree";
    // Files left by an earlier run would add findings of their own.
    fs::remove_all(root);
    // The folders are created first, because an output stream does not create them. The stream is
    // a temporary, so the file is closed and complete when the statement ends.
    auto write = [&](const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    };
    // Sits directly in the root and includes the top layer, yet must not appear in the result.
    write("main.cpp", "#include \"ui/UMain.h\"\n");
    write("engine/UItem.cpp",
          "#include \"engine/UItem.h\"\n#include \"platform/ULog.h\"\n"
          "#include <string>\n  #  include \"writers/UBad.h\"\n");
    write("db/UReader.h", "#include \"workbook/UBook.h\"\n#include \"session/USession.h\"\n");
    write("workbook/UBook.cpp", "#include \"UVersion.h\"\n#include \"UNowhere.h\"\n");
    write("ui/main/UForm.cpp", "#include \"app/UApp.h\"\n#include \"mainui/UOld.h\"\n");
    write("wizard/UPage.cpp", "#include \"app/UApp.h\"\n");
    EXPECT_EQ(LayerViolations(root),
              (std::vector<std::string>{
                  "db/UReader.h:2: includes \"session/USession.h\" of session, a layer above db",
                  "engine/UItem.cpp:4: includes \"writers/UBad.h\" of writers, a layer above "
                  "engine",
                  "ui/main/UForm.cpp:2: includes \"mainui/UOld.h\", which is in no layer",
                  "wizard/UPage.cpp: is in no layer (wizard/)",
                  "workbook/UBook.cpp:2: includes \"UNowhere.h\", which is in no layer",
              }));
}

}  // namespace
