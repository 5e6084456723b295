/*
 * Checks that a rejected record ends up in a CSV file, or its failure in the log, when the
 * requested folder is missing. A memory reader supplies the file name and the current record, and
 * the creator is taken through Init, StartCreate, WriteRecord and Finish in that order. The final
 * name is read after WriteRecord, because it may be the fallback's.
 */
#include <gtest/gtest.h>

#include "platform/UFileUtil.h"
#include "support/UConvertFixtures.h"
#include "support/UTestSupport.h"
#include "writers/UBadFileCreator.h"

namespace {

TEST(BadFileCreator, HeaderAndFallbackToTheDocumentsFolder) {
    std::string home = TestSupport::UseScratchHome();
    // The line break inside the value comes out as one space, so the record stays on one line.
    TMemoryDataReader reader({"id", "text"}, {{"1", "a,b\r\nc"}});
    reader.SetHeader(true);
    reader.BadFileName = TestSupport::ScratchDir() + "missing/folder/t_bad.csv";
    reader.Open();
    TBadFileCreator creator;
    creator.Init(&reader);
    creator.StartCreate();
    EXPECT_FALSE(creator.IsOpen());
    creator.WriteRecord();
    EXPECT_TRUE(creator.Written());
    std::string fallback = home + "Documents/Vellmar/t_bad.csv";
    EXPECT_EQ(creator.FileName(), fallback);
    creator.Finish();
    EXPECT_EQ(TestSupport::ReadFile(fallback),
              "\xEF\xBB\xBF\"id\",\"text\"\r\n\"1\",\"a,b c\"\r\n");
}

TEST(BadFileCreator, FailuresAreLoggedNotRaised) {
    std::string dir = TestSupport::ScratchDir();
    TestSupport::WriteFile(dir + "Documents", "a file where the fallback folder would go");
    // The fallback needs a Documents folder under this home, but a plain file holds that name, so
    // both places fail.
    setenv("VELLMAR_HOME", dir.c_str(), 1);
    TMemoryDataReader reader({"id"}, {{"1"}});
    reader.BadFileName = dir + "missing/t_bad.csv";
    reader.Open();
    TLogCapture log(TLog::Global());
    TBadFileCreator creator;
    creator.Init(&reader);
    creator.StartCreate();
    EXPECT_NO_THROW(creator.WriteRecord());
    EXPECT_NO_THROW(creator.Finish());
    EXPECT_FALSE(creator.Written());
    EXPECT_EQ(log.Matching("[debug]", "Create bad file error: Cannot create").size(), 1u);
    EXPECT_EQ(log.Matching("[debug]", "Write bad file error: I/O error").size(), 1u);
}

}  // namespace
