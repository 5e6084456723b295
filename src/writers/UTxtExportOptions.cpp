/*
 * Moves the text format's settings between the session section, this object and the writer.
 * Loading tries the current key and then an older one, while saving writes the current keys alone.
 * ConfigWriter copies the settings into the writer that CreateWriter made, so it has to run after
 * CreateWriter and again when a setting changes. FileExt stands apart: it is worked out on loading
 * and is not saved, compared or assigned.
 */
#include "writers/UTxtExportOptions.h"

#include "platform/UIniFile.h"
#include "platform/URttiUtil.h"
#include "platform/UStrUtil.h"

namespace {

// Booleans are stored as -1 and 0; any non-zero number is true, anything else the default.
bool ReadFlag(const TIniFile& file, const std::string& section, const std::string& key,
              bool defaultValue) {
    // The default goes in as -1 or 0 so that a missing key comes back as that default; a stored 1
    // is as true as -1.
    return file.ReadInteger(section, key, defaultValue ? -1 : 0) != 0;
}

void WriteFlag(TIniFile& file, const std::string& section, const std::string& key, bool value) {
    file.WriteString(section, key, value ? "-1" : "0");
}

// "TxtSet" -> "txt"; a word without "Set" gives the empty text.
std::string ExtensionOfDestType(const std::string& destType) {
    // The search is case-sensitive: "CsvSet" has "Set" at position 3 and gives "csv", while "Csv"
    // gives the empty text, for which Extension falls back to "txt".
    size_t pos = destType.find("Set");
    return pos == std::string::npos ? std::string() : StrUtil::ToLower(destType.substr(0, pos));
}

}  // namespace

void TTxtExportOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    file.WriteString(section, "DestDelimiter", DestDelimiter);
    file.WriteString(section, "DestQuotedBy", DestQuotedBy);
    WriteFlag(file, section, "DestQuotedNumber", DestQuotedNumber);
    WriteFlag(file, section, "DestHeader", DestHeader);
    WriteFlag(file, section, "DestTrailing", DestTrailing);
    WriteFlag(file, section, "DestReplaceCRLF", DestReplaceCRLF);
}

void TTxtExportOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    DestDelimiter = file.ReadString(section, "DestDelimiter", "");
    // An empty value counts as missing, so a delimiter stored as empty also leads to the older
    // key.
    if (DestDelimiter.empty()) DestDelimiter = file.ReadString(section, "Delimiter", "");
    DestQuotedBy = file.ReadString(section, "DestQuotedBy", "");
    if (DestQuotedBy.empty()) DestQuotedBy = file.ReadString(section, "QuotedBy", "");
    // An older key decides only while the newer one still reads as its default.
    DestQuotedNumber = ReadFlag(file, section, "DestQuotedNumber", true);
    // For flags that default to true, both keys must read true: a section with only QuotedNumber=0
    // gives false.
    if (DestQuotedNumber) DestQuotedNumber = ReadFlag(file, section, "QuotedNumber", true);
    DestHeader = ReadFlag(file, section, "DestHeader", false);
    // For flags that default to false, one true key is enough: Header=-1 gives true even beside
    // DestHeader=0.
    if (!DestHeader) DestHeader = ReadFlag(file, section, "Header", false);
    DestTrailing = ReadFlag(file, section, "DestTrailing", false);
    if (!DestTrailing) DestTrailing = ReadFlag(file, section, "Trailing", false);
    DestReplaceCRLF = ReadFlag(file, section, "DestReplaceCRLF", true);
    if (DestReplaceCRLF) DestReplaceCRLF = ReadFlag(file, section, "ReplaceCRLF", true);
    // FileType wins over DestType; with neither key present, "TxtSet" gives "txt".
    FileExt = StrUtil::ToLower(file.ReadString(section, "FileType", ""));
    if (FileExt.empty())
        FileExt = ExtensionOfDestType(file.ReadString(section, "DestType", "TxtSet"));
}

bool TTxtExportOptions::Equals(const TDataConvertModel& model) const {
    const auto* other = SameClass(*this, model);
    return other && DestDelimiter == other->DestDelimiter && DestQuotedBy == other->DestQuotedBy &&
           DestQuotedNumber == other->DestQuotedNumber && DestHeader == other->DestHeader &&
           DestTrailing == other->DestTrailing && DestReplaceCRLF == other->DestReplaceCRLF;
}

void TTxtExportOptions::Assign(const TFileExportOptions& model) {
    const TTxtExportOptions& other = AssignSource(*this, model);
    DestDelimiter = other.DestDelimiter;
    DestQuotedBy = other.DestQuotedBy;
    DestQuotedNumber = other.DestQuotedNumber;
    DestHeader = other.DestHeader;
    DestTrailing = other.DestTrailing;
    DestReplaceCRLF = other.DestReplaceCRLF;
}

TTxtWriter* TTxtExportOptions::CreateWriter() {
    return KeepWriter(std::make_unique<TTxtWriter>());
}

void TTxtExportOptions::ConfigWriter() {
    TTxtWriter& writer = *Writer();
    writer.SetDelimiterName(DestDelimiter);
    // Only the exact word "None" turns quoting off, by way of an empty quote; another spelling
    // would be used as the quote itself.
    writer.SetQuote(DestQuotedBy == "None" ? std::string() : DestQuotedBy);
    writer.SetHeader(DestHeader);
    writer.SetTrailing(DestTrailing);
    writer.SetQuotedNumber(DestQuotedNumber);
    writer.SetReplaceCRLF(DestReplaceCRLF);
    writer.InitByDestTableStruct(&TableStruct());
}

void RegisterTxtExportOptions() {
    const char* name = "UTxtExportOptions.TTxtExportOptions";
    if (!TRttiUtil::IsRegistered(name)) TRttiUtil::RegisterType<TTxtExportOptions>(name);
}
