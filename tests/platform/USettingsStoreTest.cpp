/*
 * Checks that the settings store and the user folders follow a relocated home, and how they report
 * absent keys and folders that cannot be made. Each test calls UseScratchHome before it touches a
 * store or folder, because the expected paths are built from the home it returns.
 */
#include <gtest/gtest.h>

#include "platform/UFileUtil.h"
#include "platform/USettingsStore.h"
#include "platform/UUserFolders.h"
#include "support/UTestSupport.h"

TEST(SettingsStore, LivesUnderTheRelocatedHomeAndKeepsValueTypes) {
    std::string home = TestSupport::UseScratchHome();
    TSettingsStore store;
    EXPECT_EQ(store.FileName(), home + "config/vellmar/settings.ini");
    const std::string key = "Software\\Korvanta\\Vellmar";
    EXPECT_FALSE(store.KeyExists(key));
    EXPECT_FALSE(store.ReadString(key, "Delimiter").has_value());
    // The text looks like a typed number but is written as a string, so it must come back
    // unchanged and give no integer when read as one.
    store.WriteString(key, "Delimiter", "dword:not a number");
    store.WriteInteger(key, "NotShowLaunch", 1);
    store.WriteString(key + "\\TableSessions", "File0", "/tmp/a.uld");
    // The first store still exists here, so its values must already be in the file for a second
    // one to see them.
    TSettingsStore reopened;
    EXPECT_EQ(reopened.ReadString("software\\korvanta\\vellmar", "delimiter"),
              "dword:not a number");
    EXPECT_EQ(reopened.ReadInteger(key, "NotShowLaunch"), 1);
    EXPECT_FALSE(reopened.ReadInteger(key, "Delimiter").has_value());
    // Only direct children are listed: TableSessions lies one level deeper and appears only under
    // its own parent.
    EXPECT_EQ(reopened.GetKeyNames("Software\\Korvanta"), std::vector<std::string>{"Vellmar"});
    EXPECT_EQ(reopened.GetKeyNames(key), std::vector<std::string>{"TableSessions"});
    // Deleting a key takes its subkeys with it.
    reopened.DeleteKey(key);
    EXPECT_FALSE(reopened.KeyExists(key + "\\TableSessions"));
    EXPECT_FALSE(reopened.KeyExists(key));
}

TEST(UserFolders, RelocatedAndCreatedOnDemand) {
    std::string home = TestSupport::UseScratchHome();
    EXPECT_EQ(UserFolders::DocumentsFolder(), home + "Documents");
    // This path ends in a slash while DocumentsFolder gives none, so callers must join names
    // differently.
    EXPECT_EQ(UserFolders::AppDataSubfolder("Vellmar"), home + "data/Vellmar/");
    EXPECT_TRUE(FileUtil::DirectoryExists(home + "data/Vellmar"));
}

TEST(UserFolders, FolderThatCannotBeCreatedFailsWithItsPath) {
    std::string home = TestSupport::UseScratchHome();
    // A plain file in the place of the parent folder blocks creation whatever rights the test runs
    // with. The error must name the full folder wanted, not the parent that stood in the way.
    TestSupport::WriteFile(home + "data", "a file where the folder should be");
    try {
        UserFolders::AppDataSubfolder("Vellmar");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create \"" + home + "data/Vellmar\"");
    }
}
