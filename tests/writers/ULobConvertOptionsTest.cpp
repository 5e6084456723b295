#include <gtest/gtest.h>

#include <filesystem>

#include "platform/UFileUtil.h"
#include "platform/UIniFile.h"
#include "platform/URttiUtil.h"
#include "support/UTestSupport.h"
#include "writers/ULobConvertOptions.h"

namespace {

TBlobUnloadOptions Unload(const std::string& root, int32_t count) {
    TBlobUnloadOptions options;
    options.ToSeparateFile = true;
    options.FolderRoot = root;
    options.FolderFileCount = count;
    return options;
}

TEST(BlobUnloadOptions, FolderAndFileNames) {
    TBlobUnloadOptions options = Unload("/data/lob", 1000);
    EXPECT_EQ(options.UnloadFileName(1234, "photo"), "/data/lob/00000001/00001234.photo.blob");
    EXPECT_EQ(options.UnloadFileName(999, "photo"), "/data/lob/00000000/00000999.photo.blob");
    EXPECT_EQ(options.UnloadFileName(1000, "photo"), "/data/lob/00000001/00001000.photo.blob");
    EXPECT_EQ(Unload("/data/lob/", 7).UnloadFileName(15, "a"),
              "/data/lob/00000002/00000015.a.blob");
    // A column name cannot lead out of the folder.
    EXPECT_EQ(options.UnloadFileName(1, "../../etc/x\\y\nz"),
              "/data/lob/00000000/00000001..._.._etc_x_y_z.blob");
    EXPECT_THROW(
        {
            try {
                Unload("/data/lob", 0).UnloadFileName(1, "photo");
            } catch (const EVellmarError& e) {
                EXPECT_STREQ(e.what(), "Division by zero");
                throw;
            }
        },
        EVellmarError);
}

TEST(BlobUnloadOptions, WritesEachValueIntoItsFile) {
    std::string root = TestSupport::ScratchDir() + "lob/deeper";
    TBlobUnloadOptions options = Unload(root, 2);
    std::string bytes("\x00\xFF\x89PNG", 6);
    std::string first = options.UnloadValue(3, "photo", bytes);
    std::string second = options.UnloadValue(3, "notes", "text");
    EXPECT_EQ(first, root + "/00000001/00000003.photo.blob");
    EXPECT_EQ(second, root + "/00000001/00000003.notes.blob");
    EXPECT_EQ(TestSupport::ReadFile(first), bytes);
    EXPECT_EQ(TestSupport::ReadFile(second), "text");
    // An existing file is replaced.
    options.UnloadValue(3, "notes", "new");
    EXPECT_EQ(TestSupport::ReadFile(second), "new");

    // A folder that cannot be made makes the write fail.
    TestSupport::WriteFile(TestSupport::ScratchDir() + "plain", "x");
    EXPECT_THROW(Unload(TestSupport::ScratchDir() + "plain", 10).UnloadValue(1, "c", "v"),
                 EVellmarError);
}

TEST(BlobUnloadOptions, SessionKeys) {
    std::string path = TestSupport::ScratchDir() + "s.uld";
    TestSupport::WriteFile(path, "[Lob]\r\n");
    TBlobUnloadOptions fresh;
    EXPECT_TRUE(fresh.ExportClob);
    EXPECT_FALSE(fresh.ExportBlob);
    TBlobUnloadOptions defaults;
    defaults.LoadFromFile(TIniFile(path), "Lob");
    EXPECT_FALSE(defaults.ExportClob);
    EXPECT_FALSE(defaults.ToSeparateFile);
    EXPECT_EQ(defaults.FolderRoot, "");
    EXPECT_EQ(defaults.FolderFileCount, 1000);

    TBlobUnloadOptions options = Unload("/tmp/lob", 50);
    options.ExportBlob = true;
    {
        TIniFile file(path);
        options.SaveToFile(file, "Lob");
    }
    EXPECT_EQ(TestSupport::ReadFile(path),
              "[Lob]\r\nExportBlob=1\r\nExportClob=1\r\nToSeparateFile=1\r\n"
              "FolderRoot=/tmp/lob\r\nFolderFileCount=50\r\n");
    TBlobUnloadOptions loaded;
    loaded.LoadFromFile(TIniFile(path), "Lob");
    EXPECT_TRUE(loaded.Equals(options));
    loaded.FolderFileCount = 3;
    EXPECT_FALSE(loaded.Equals(options));
    loaded.Assign(options);
    EXPECT_TRUE(loaded.Equals(options));

    TestSupport::WriteFile(path, "[Lob]\r\nToSeparateFile=-1\r\nFolderFileCount=x\r\n");
    loaded.LoadFromFile(TIniFile(path), "Lob");
    EXPECT_TRUE(loaded.ToSeparateFile);
    EXPECT_EQ(loaded.FolderFileCount, 1000);

    RegisterLobConvertOptions();
    EXPECT_NE(TRttiUtil::CreateAs<TBlobUnloadOptions>("ULobConvertOptions.TBlobUnloadOptions"),
              nullptr);
}

TEST(BlobUnloadOptions, LargeObjectTypes) {
    for (TFieldType type :
         {TFieldType::Blob, TFieldType::Graphic, TFieldType::Memo, TFieldType::FmtMemo,
          TFieldType::WideMemo, TFieldType::OraBlob, TFieldType::OraClob})
        EXPECT_TRUE(IsUnloadedLargeObjectType(type)) << FieldTypeName(type);
    for (TFieldType type : {TFieldType::Bytes, TFieldType::VarBytes, TFieldType::String,
                            TFieldType::WideString, TFieldType::Integer})
        EXPECT_FALSE(IsUnloadedLargeObjectType(type)) << FieldTypeName(type);
}

}  // namespace
