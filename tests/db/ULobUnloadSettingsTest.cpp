// The files of unloaded large-object values: their names and their content.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/ULobUnloadSettings.h"
#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"
#include "platform/UUserFolders.h"
#include "support/ULobSettingsFixture.h"
#include "support/UTestSupport.h"

namespace {

// The file lies exactly `depth` levels below the root, whatever the names hold.
void ExpectBelowTheRoot(const std::string& root, const std::string& file, size_t depth) {
    namespace fs = std::filesystem;
    // Both steps work on the text alone, so no file has to exist. With root /lob,
    // /lob/00000001/00001234.photo.blob leaves two parts, while /lob/00000000/../../x would become
    // /x and then ../x, whose first part the loop rejects.
    fs::path relative = fs::path(file).lexically_normal().lexically_relative(root);
    size_t levels = 0;
    for (const fs::path& part : relative) {
        EXPECT_NE(part, "..") << file;
        EXPECT_NE(part, ".") << file;
        ++levels;
    }
    EXPECT_EQ(levels, depth) << file;
}

TEST(LobUnload, FileNames) {
    // The folder is the row number divided by count and the file name starts with the row, both
    // padded to eight digits: row 1234 at 1000 goes to 00000001, row 15 at 7 to 00000002. In
    // names, separators, control characters and characters such as : or * become underscores one
    // for one. Dots stay inside a longer name but are replaced when the whole name is "." or "..".
    struct Case {
        const char* root;
        const char* item;
        int32_t count;
        int64_t row;
        const char* column;
        const char* file;
    } cases[] = {
        {"/lob", "", 1000, 1, "photo", "/lob/00000000/00000001.photo.blob"},
        {"/lob", "", 1000, 999, "photo", "/lob/00000000/00000999.photo.blob"},
        {"/lob", "", 1000, 1000, "photo", "/lob/00000001/00001000.photo.blob"},
        {"/lob", "", 1000, 1234, "photo", "/lob/00000001/00001234.photo.blob"},
        {"/lob/", "", 7, 15, "a", "/lob/00000002/00000015.a.blob"},
        {"/lob", "", 1, 12345678, "a", "/lob/12345678/12345678.a.blob"},
        {"lob", "", 1000, 2, "a", "lob/00000000/00000002.a.blob"},
        {"/lob", "docs", 1000, 1234, "photo", "/lob/docs/00000001/00001234.photo.blob"},
        // Column and item names that would name or leave a folder.
        {"/lob", "", 1000, 5, "../x", "/lob/00000000/00000005..._x.blob"},
        {"/lob", "", 1000, 5, "a/b", "/lob/00000000/00000005.a_b.blob"},
        {"/lob", "", 1000, 5, "..\\p/q", "/lob/00000000/00000005..._p_q.blob"},
        {"/lob", "", 1000, 5, "..", "/lob/00000000/00000005.__.blob"},
        {"/lob", "", 1000, 5, ".", "/lob/00000000/00000005._.blob"},
        {"/lob", "", 1000, 5, "/", "/lob/00000000/00000005._.blob"},
        {"/lob", "", 1000, 5, "tab\there\nx\x7f", "/lob/00000000/00000005.tab_here_x_.blob"},
        {"/lob", "", 1000, 5, "c:d*e?f\"g<h>i|j", "/lob/00000000/00000005.c_d_e_f_g_h_i_j.blob"},
        {"/lob", "", 1000, 5, "Zürich", "/lob/00000000/00000005.Zürich.blob"},
        {"/lob", "..", 1000, 5, "a", "/lob/__/00000000/00000005.a.blob"},
        {"/lob", ".", 1000, 5, "a", "/lob/_/00000000/00000005.a.blob"},
        {"/lob", "../../etc", 1000, 5, "..", "/lob/.._.._etc/00000000/00000005.__.blob"},
        {"/lob", "a/b", 1000, 5, "c", "/lob/a_b/00000000/00000005.c.blob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.column);
        std::string file = LobFileName(c.root, c.item, c.count, c.row, c.column);
        EXPECT_EQ(file, c.file);
        // A non-empty item adds a folder level of its own, so the file then lies three levels down
        // instead of two.
        ExpectBelowTheRoot(c.root, file, *c.item ? 3 : 2);
    }
    EXPECT_EQ(TestSupport::MessageOf([] { LobFileName("/lob", "", 0, 1, "photo"); }),
              "Division by zero");
    // No root: the Documents folder, never the top of the file system.
    TestSupport::UseScratchHome();
    EXPECT_EQ(LobFileName("", "", 1000, 3, "photo"),
              FileUtil::IncludeTrailingPathDelimiter(UserFolders::DocumentsFolder()) +
                  "00000000/00000003.photo.blob");
}

TEST(LobUnload, WritesEachValueIntoItsFile) {
    TFixedLobSettings settings;
    // Two folder levels that the test does not make itself, so UnloadLobValue has to create the
    // whole chain.
    settings.root = TestSupport::ScratchDir() + "lob/deeper";
    // Row 3 divided by 2 gives folder 00000001.
    settings.count = 2;
    // The length is passed because the first byte is zero, and a plain C string would end there.
    std::string bytes("\x00\xFF\x89PNG\r\n", 8);
    std::string first = UnloadLobValue(settings, 3, "photo", bytes);
    std::string second = UnloadLobValue(settings, 3, "notes", "text");
    EXPECT_EQ(first, settings.root + "/00000001/00000003.photo.blob");
    EXPECT_EQ(second, settings.root + "/00000001/00000003.notes.blob");
    EXPECT_EQ(TestSupport::ReadFile(first), bytes);
    EXPECT_EQ(TestSupport::ReadFile(second), "text");
    // An existing file is replaced, by an empty value too.
    UnloadLobValue(settings, 3, "notes", "");
    EXPECT_EQ(TestSupport::ReadFile(second), "");
    // file_size throws for a missing file, so this shows that an empty value leaves a file of zero
    // bytes instead of removing it.
    EXPECT_EQ(std::filesystem::file_size(second), 0u);
    settings.item = "docs";
    EXPECT_EQ(UnloadLobValue(settings, 3, "notes", "other"),
              settings.root + "/docs/00000001/00000003.notes.blob");
    EXPECT_EQ(TestSupport::ReadFile(settings.root + "/docs/00000001/00000003.notes.blob"), "other");
    // The same row and column under another item is a different file, so the earlier one keeps its
    // empty content.
    EXPECT_EQ(TestSupport::ReadFile(second), "");

    // A root that is a file: the folder cannot be made and the value fails.
    TestSupport::WriteFile(TestSupport::ScratchDir() + "plain", "x");
    settings.root = TestSupport::ScratchDir() + "plain";
    EXPECT_THROW(UnloadLobValue(settings, 1, "c", "v"), EVellmarError);
    settings.count = 0;
    // The root is still the plain file, yet the division error comes out, so the name is worked
    // out before a folder is made.
    EXPECT_EQ(TestSupport::MessageOf([&] { UnloadLobValue(settings, 1, "c", "v"); }),
              "Division by zero");
}

}  // namespace
