/*
 * Drives the ini reader and writer through scratch files and checks both the values read back and,
 * where the layout or encoding matters, the bytes on disk. Writes are mostly read back through a
 * second TIniFile on the same path, which shows that they reached the file and not just the object
 * that made them.
 */
#include <gtest/gtest.h>

#include "platform/UExceptions.h"
#include "platform/UIniFile.h"
#include "support/UTestSupport.h"

using TestSupport::ReadFile;
using TestSupport::WriteFile;

TEST(IniFile, NamesIgnoreCaseAndRewritesReplaceInPlace) {
    std::string path = TestSupport::ScratchDir() + "s.ini";
    WriteFile(
        path,
        "; "
        "comment\r\n[Unload]\r\nFirst=1\r\nSecond=two\r\nFirst=ignored\r\n\r\n[Other]\r\nk=v\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("UNLOAD", "first", "x"), "1");  // first occurrence wins
    EXPECT_EQ(ini.ReadString("unload", "missing", "dflt"), "dflt");
    // A match ignores case, but the file keeps its own spelling: the line stays Second= under
    // [Unload], and only the value changes.
    ini.WriteString("UnLoad", "SECOND", "2");
    // A new key goes below the last key of its section, before the blank line that precedes
    // [Other]; a new section goes to the end of the file.
    ini.WriteString("unload", "Third", "3");
    ini.WriteString("New", "a", "b");
    // The file is read while ini still exists, so each write must already be on disk without a
    // closing call.
    EXPECT_EQ(ReadFile(path),
              "; comment\r\n[Unload]\r\nFirst=1\r\nSecond=2\r\nFirst=ignored\r\nThird=3\r\n\r\n"
              "[Other]\r\nk=v\r\n[New]\r\na=b\r\n");
    TIniFile again(path);
    EXPECT_EQ(again.ReadString("unload", "second", ""), "2");
    EXPECT_TRUE(again.SectionExists("OTHER"));
    EXPECT_FALSE(again.SectionExists("Oth"));
}

TEST(IniFile, LongValuesAndValuesReadingWouldChangeSurviveRoundTrip) {
    std::string path = TestSupport::ScratchDir() + "long.ini";
    std::string longValue(300000, 'x');
    longValue += "end";
    // Each of these could be changed by a careless reader: outer spaces or quotes stripped, or the
    // text cut at a later equals sign. The empty value must also differ from an absent key, which
    // is why the read below uses "?" as its default.
    const std::string tricky[] = {"  padded  ", "\"quoted\"", "a=b=c", ""};
    {
        TIniFile ini(path);
        ini.WriteString("S", "Long", longValue);
        for (size_t i = 0; i < std::size(tricky); ++i)
            ini.WriteString("S", "k" + std::to_string(i), tricky[i]);
    }
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "Long", ""), longValue);
    for (size_t i = 0; i < std::size(tricky); ++i)
        EXPECT_EQ(ini.ReadString("S", "k" + std::to_string(i), "?"), tricky[i]) << i;
}

TEST(IniFile, StoresAnsiAndFallsBackToUtf8OnlyWhenAnsiWouldLoseCharacters) {
    std::string dir = TestSupport::ScratchDir();
    TIniFile ansi(dir + "ansi.ini");
    // Both é and € exist in Windows-1252, as the single bytes E9 and 80, so ANSI loses nothing
    // here.
    ansi.WriteString("S", "Name", "Caf\xC3\xA9 \xE2\x82\xAC");  // "Café €"
    EXPECT_EQ(ReadFile(dir + "ansi.ini"), "[S]\r\nName=Caf\xE9 \x80\r\n");
    EXPECT_EQ(TIniFile(dir + "ansi.ini").ReadString("s", "name", ""), "Caf\xC3\xA9 \xE2\x82\xAC");

    TIniFile wide(dir + "wide.ini");
    wide.WriteString("S", "Table", "\xD0\x97\xD0\xB0\xD0\xBA\xD0\xB0\xD0\xB7");  // Cyrillic
    // Cyrillic letters do not fit the code page, so the file is stored as UTF-8 and starts with
    // the byte order mark EF BB BF.
    EXPECT_EQ(ReadFile(dir + "wide.ini").substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(TIniFile(dir + "wide.ini").ReadString("S", "Table", ""),
              "\xD0\x97\xD0\xB0\xD0\xBA\xD0\xB0\xD0\xB7");
}

TEST(IniFile, AnsiBytesThatWouldReadAsUtf8AreStoredAsUtf8) {
    // "Ã©" in ANSI is C3 A9, which reads as the UTF-8 of "é": it must not come back as that.
    std::string path = TestSupport::ScratchDir() + "ambiguous.ini";
    // The second pair would be C4 93 in ANSI, again a valid UTF-8 sequence, so the whole text
    // would pass as UTF-8. The byte order mark expected below settles the encoding for the reader.
    const std::string value = "\xC3\x83\xC2\xA9 and \xC3\x84\xE2\x80\x9C";  // "Ã© and Ä“"
    TIniFile(path).WriteString("S", "Name", value);
    EXPECT_EQ(ReadFile(path).substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(TIniFile(path).ReadString("S", "Name", ""), value);
}

TEST(IniFile, NumbersBooleansAndRemoval) {
    std::string path = TestSupport::ScratchDir() + "n.ini";
    TestSupport::WriteFile(
        path, "[N]\nDec= 42 \nHex=$1F\nHex2=0x10\nNeg=-7\nBad=12abc\nBool=-1\nZero=0\n");
    TIniFile ini(path);
    // Spaces around a number are ignored, and both $ and 0x introduce hexadecimal: $1F is 31 and
    // 0x10 is 16. Text that is only partly a number, such as 12abc, gives the default and not 12.
    EXPECT_EQ(ini.ReadInteger("N", "Dec", 0), 42);
    EXPECT_EQ(ini.ReadInteger("N", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("N", "Hex2", 0), 16);
    EXPECT_EQ(ini.ReadInteger("N", "Neg", 0), -7);
    EXPECT_EQ(ini.ReadInteger("N", "Bad", 5), 5);
    EXPECT_TRUE(ini.ReadBool("N", "Bool", false));
    EXPECT_FALSE(ini.ReadBool("N", "Zero", true));
    EXPECT_TRUE(ini.ReadBool("N", "Missing", true));
    ini.DeleteKey("n", "DEC");
    // Erasing a section the file lacks must neither fail nor disturb the others; [N] is still read
    // afterwards.
    ini.EraseSection("missing");
    EXPECT_FALSE(TIniFile(path).ValueExists("N", "Dec"));
    // Keys come back in file order, so Hex is first once Dec is gone.
    EXPECT_EQ(TIniFile(path).ReadSection("N").front(), "Hex");
    ini.EraseSection("N");
    EXPECT_FALSE(TIniFile(path).SectionExists("N"));
}

TEST(IniFile, RefusesLineBreaksInsteadOfCorruptingTheFile) {
    std::string path = TestSupport::ScratchDir() + "lb.ini";
    TIniFile ini(path);
    // Written as it is, the value would end at the break and "from t" would become a line of its
    // own, so the write has to throw.
    EXPECT_THROW(ini.WriteString("S", "Sql", "select 1\r\nfrom t"), EVellmarError);
}
