/*
 * Checks how the text export options read, save and hand on their settings. LoadFrom turns key
 * lines into a session file and loads it, which lets the first test set newer keys such as
 * DestDelimiter against older ones such as Delimiter. The other tests cover the round trip through
 * a saved file and the transfer to a TTxtWriter, which CreateWriter makes and ConfigWriter then
 * fills, again after each change.
 */
#include <gtest/gtest.h>

#include "platform/UIniFile.h"
#include "platform/URttiUtil.h"
#include "support/UTestSupport.h"
#include "writers/UTxtExportOptions.h"

namespace {

// The text holds only the key lines, each with its own CR LF; the section header is put in front
// here.
TTxtExportOptions LoadFrom(const std::string& text) {
    std::string path = TestSupport::ScratchDir() + "session.ulq";
    TestSupport::WriteFile(path, "[Unload]\r\n" + text);
    TIniFile file(path);
    TTxtExportOptions options;
    options.LoadFromFile(file, "Unload");
    return options;
}

TEST(TxtExportOptions, OlderKeysFillInWhereTheNewerReadAsDefault) {
    TTxtExportOptions none = LoadFrom("");
    EXPECT_EQ(none.DestDelimiter, "");
    EXPECT_EQ(none.DestQuotedBy, "");
    EXPECT_TRUE(none.DestQuotedNumber);
    EXPECT_FALSE(none.DestHeader);
    EXPECT_FALSE(none.DestTrailing);
    EXPECT_TRUE(none.DestReplaceCRLF);
    EXPECT_EQ(none.Extension(), "txt");

    // A newer key that equals its default gives way to the older one: DestHeader=0 is the default
    // false, so Header=1 decides, and DestQuotedNumber=-1 is the default true, so QuotedNumber=0
    // decides.
    TTxtExportOptions old = LoadFrom(
        "Delimiter=;\r\nQuotedBy='\r\nDestHeader=0\r\nHeader=1\r\nTrailing=-1\r\n"
        "DestQuotedNumber=-1\r\nQuotedNumber=0\r\nReplaceCRLF=0\r\nDestType=CsvSet\r\n");
    EXPECT_EQ(old.DestDelimiter, ";");
    EXPECT_EQ(old.DestQuotedBy, "'");
    EXPECT_TRUE(old.DestHeader);
    EXPECT_TRUE(old.DestTrailing);
    EXPECT_FALSE(old.DestQuotedNumber);
    EXPECT_FALSE(old.DestReplaceCRLF);
    EXPECT_EQ(old.FileExt, "csv");

    // The newer keys win where they differ from the default; not-a-number reads as default.
    TTxtExportOptions newer = LoadFrom(
        "DestDelimiter=TAB\r\nDelimiter=;\r\nDestQuotedNumber=0\r\nQuotedNumber=-1\r\n"
        "DestHeader=yes\r\nHeader=0\r\nFileType=TSV\r\nDestType=CsvSet\r\n");
    EXPECT_EQ(newer.DestDelimiter, "TAB");
    EXPECT_FALSE(newer.DestQuotedNumber);
    EXPECT_FALSE(newer.DestHeader);
    // FileType wins over DestType, which alone would have given csv.
    EXPECT_EQ(newer.FileExt, "tsv");
    EXPECT_EQ(LoadFrom("DestType=Txt\r\n").Extension(), "txt");
}

TEST(TxtExportOptions, SavedKeysLoadBackEqual) {
    std::string path = TestSupport::ScratchDir() + "saved.uld";
    TTxtExportOptions options;
    // Each value set here differs from what an empty section loads as, so a key lost in saving or
    // loading cannot go unnoticed by chance.
    options.DestDelimiter = "|";
    options.DestQuotedBy = "None";
    options.DestQuotedNumber = false;
    options.DestHeader = true;
    options.DestTrailing = true;
    options.DestReplaceCRLF = false;
    {
        TIniFile file(path);
        options.SaveToFile(file, "Unload");
    }
    std::string text = TestSupport::ReadFile(path);
    // True is written as -1 here; loading takes both -1 and 1 as true.
    EXPECT_NE(text.find("DestHeader=-1\r\n"), std::string::npos);
    EXPECT_NE(text.find("DestQuotedNumber=0\r\n"), std::string::npos);
    TTxtExportOptions loaded;
    loaded.LoadFromFile(TIniFile(path), "Unload");
    EXPECT_TRUE(loaded.Equals(options));
    loaded.DestTrailing = false;
    EXPECT_FALSE(loaded.Equals(options));
    loaded.Assign(options);
    EXPECT_TRUE(loaded.Equals(options));
}

TEST(TxtExportOptions, ConfiguresItsWriter) {
    TTxtExportOptions options;
    options.DestDelimiter = "TAB";
    options.DestQuotedBy = "None";
    options.DestHeader = true;
    options.TableStruct().FieldNames = {"a", "b"};
    TTxtWriter* writer = options.CreateWriter();
    options.ConfigWriter();
    // The writer gets the meaning of the names: TAB has become the tab character and None an empty
    // quote.
    EXPECT_EQ(writer->GetDelimiter(), "\t");
    EXPECT_EQ(writer->GetQuote(), "");
    EXPECT_TRUE(writer->GetHeader());
    EXPECT_TRUE(writer->GetQuotedNumber());
    EXPECT_EQ(writer->GetFieldNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(writer->GetDestTableStruct(), &options.TableStruct());
    options.DestQuotedBy = "'";
    // The existing writer takes the changed quote when it is configured again; no new one is
    // created.
    options.ConfigWriter();
    EXPECT_EQ(writer->GetQuote(), "'");

    RegisterTxtExportOptions();
    // The second call is deliberate: registering twice must do no harm.
    RegisterTxtExportOptions();
    EXPECT_NE(TRttiUtil::CreateAs<TTxtExportOptions>("UTxtExportOptions.TTxtExportOptions"),
              nullptr);
}

}  // namespace
