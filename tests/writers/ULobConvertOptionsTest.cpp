/*
 * Checks the options that decide which large objects an unload writes to files of their own. A
 * table of flag and field type combinations goes through UnloadsFieldType, and a session file
 * makes the round trip through SaveToFile, LoadFromFile, Equals and Assign. The second test reuses
 * one path and one loaded object, so its steps depend on their order: each load or assignment sets
 * the state that the next comparison starts from.
 */
#include <gtest/gtest.h>

#include "platform/UIniFile.h"
#include "platform/URttiUtil.h"
#include "support/UTestSupport.h"
#include "writers/ULobConvertOptions.h"

namespace {

// ExportBlob and ExportClob choose the kinds of large object the reader unloads, and only
// with ToSeparateFile.
TEST(BlobUnloadOptions, TheKindsOfLargeObjectThatAreUnloaded) {
    using enum TFieldType;
    struct Case {
        bool separate, blob, clob;
        TFieldType type;
        bool unloaded;
    } cases[] = {
        {true, true, false, Blob, true},
        {true, true, false, Graphic, true},
        {true, true, false, OraBlob, true},
        {true, true, false, Memo, false},
        {true, false, true, Memo, true},
        {true, false, true, WideMemo, true},
        {true, false, true, FmtMemo, true},
        {true, false, true, OraClob, true},
        {true, false, true, Blob, false},
        {true, true, true, Blob, true},
        {true, true, true, WideMemo, true},
        {false, true, true, Blob, false},
        {false, true, true, Memo, false},
        {true, false, false, Blob, false},
        {true, false, false, Memo, false},
        // Byte columns are written as hexadecimal text; other kinds are no large objects.
        {true, true, true, VarBytes, false},
        {true, true, true, Bytes, false},
        {true, true, true, String, false},
        {true, true, true, WideString, false},
        {true, true, true, Integer, false},
    };
    for (const Case& c : cases) {
        // A fresh object gets all three flags in every case, so the constructor's ExportClob=true
        // cannot decide a row by accident.
        TBlobUnloadOptions options;
        options.ToSeparateFile = c.separate;
        options.ExportBlob = c.blob;
        options.ExportClob = c.clob;
        EXPECT_EQ(UnloadsFieldType(options, c.type), c.unloaded)
            << FieldTypeName(c.type) << " separate " << c.separate << " blob " << c.blob << " clob "
            << c.clob;
    }
}

TEST(BlobUnloadOptions, SessionKeys) {
    std::string path = TestSupport::ScratchDir() + "s.uld";
    TestSupport::WriteFile(path, "[Lob]\r\n");
    TBlobUnloadOptions fresh;
    EXPECT_TRUE(fresh.ExportClob);
    EXPECT_FALSE(fresh.ExportBlob);
    EXPECT_FALSE(fresh.ToSeparateFile);
    // A file without the keys unloads nothing.
    TBlobUnloadOptions defaults;
    // Loading does not keep what the constructor set: ExportClob goes from true to false when its
    // key is absent.
    defaults.LoadFromFile(TIniFile(path), "Lob");
    EXPECT_FALSE(defaults.ExportBlob);
    EXPECT_FALSE(defaults.ExportClob);
    EXPECT_FALSE(defaults.ToSeparateFile);
    EXPECT_EQ(defaults.FolderRoot, "");
    EXPECT_EQ(defaults.FolderFileCount, 1000);

    TBlobUnloadOptions options;
    options.ToSeparateFile = true;
    options.FolderRoot = "/tmp/lob";
    options.FolderFileCount = 50;
    options.ExportBlob = true;
    {
        // The scope destroys the ini object before the file is read, so the check below does not
        // depend on when that object writes.
        TIniFile file(path);
        options.SaveToFile(file, "Lob");
    }
    // ExportClob was not set on this object, so its 1 is the constructor's true.
    EXPECT_EQ(TestSupport::ReadFile(path),
              "[Lob]\r\nExportBlob=1\r\nExportClob=1\r\nToSeparateFile=1\r\n"
              "FolderRoot=/tmp/lob\r\nFolderFileCount=50\r\n");
    TBlobUnloadOptions loaded;
    loaded.LoadFromFile(TIniFile(path), "Lob");
    EXPECT_TRUE(loaded.Equals(options));
    // One differing field is enough to make the objects unequal.
    loaded.FolderFileCount = 3;
    EXPECT_FALSE(loaded.Equals(options));
    loaded.Assign(options);
    EXPECT_TRUE(loaded.Equals(options));
    loaded.ExportClob = false;
    EXPECT_FALSE(loaded.Equals(options));
    EXPECT_FALSE(options.Equals(TLobConvertOptions()));  // another class

    // Booleans are whole numbers, any but 0 true; a count that is none keeps the default.
    TestSupport::WriteFile(path,
                           "[Lob]\r\nToSeparateFile=-1\r\nExportBlob=2\r\nExportClob=0\r\n"
                           "FolderFileCount=x\r\n");
    // The object still holds a count of 50 from Assign, so the 1000 below shows that an unreadable
    // count falls back to the fixed default and not to the value before the load.
    loaded.LoadFromFile(TIniFile(path), "Lob");
    EXPECT_TRUE(loaded.ToSeparateFile);
    EXPECT_TRUE(loaded.ExportBlob);
    EXPECT_FALSE(loaded.ExportClob);
    EXPECT_EQ(loaded.FolderFileCount, 1000);

    RegisterLobConvertOptions();
    EXPECT_NE(TRttiUtil::CreateAs<TBlobUnloadOptions>("ULobConvertOptions.TBlobUnloadOptions"),
              nullptr);
}

}  // namespace
