#include "writers/ULobConvertOptions.h"

#include <fmt/format.h>

#include <filesystem>
#include <limits>

#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"
#include "platform/UIniFile.h"
#include "platform/URttiUtil.h"

bool IsUnloadedLargeObjectType(TFieldType type) {
    return IsLargeObjectFieldType(type) && type != TFieldType::VarBytes;
}

void TLobConvertOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    file.WriteBool(section, "ExportBlob", ExportBlob);
    file.WriteBool(section, "ExportClob", ExportClob);
}

void TLobConvertOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    ExportBlob = file.ReadBool(section, "ExportBlob", false);
    ExportClob = file.ReadBool(section, "ExportClob", false);
}

void TBlobUnloadOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    TLobConvertOptions::SaveToFile(file, section);
    file.WriteBool(section, "ToSeparateFile", ToSeparateFile);
    file.WriteString(section, "FolderRoot", FolderRoot);
    file.WriteInteger(section, "FolderFileCount", FolderFileCount);
}

void TBlobUnloadOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    TLobConvertOptions::LoadFromFile(file, section);
    ToSeparateFile = file.ReadBool(section, "ToSeparateFile", false);
    FolderRoot = file.ReadString(section, "FolderRoot", "");
    constexpr int32_t kDefaultCount = 1000;
    long long count = file.ReadInteger(section, "FolderFileCount", kDefaultCount);
    bool fits = count >= std::numeric_limits<int32_t>::min() &&
                count <= std::numeric_limits<int32_t>::max();
    FolderFileCount = fits ? static_cast<int32_t>(count) : kDefaultCount;
}

bool TBlobUnloadOptions::Equals(const TBlobUnloadOptions& other) const {
    return ExportClob == other.ExportClob && ExportBlob == other.ExportBlob &&
           ToSeparateFile == other.ToSeparateFile && FolderRoot == other.FolderRoot &&
           FolderFileCount == other.FolderFileCount;
}

void TBlobUnloadOptions::Assign(const TBlobUnloadOptions& other) {
    ExportClob = other.ExportClob;
    ExportBlob = other.ExportBlob;
    ToSeparateFile = other.ToSeparateFile;
    FolderRoot = other.FolderRoot;
    FolderFileCount = other.FolderFileCount;
}

std::string TBlobUnloadOptions::UnloadFileName(int64_t recordIndex,
                                               const std::string& columnName) const {
    if (FolderFileCount == 0) throw EVellmarError("Division by zero");
    std::string column = columnName;
    for (char& c : column)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    return fmt::format("{}{:08}/{:08}.{}.blob", FileUtil::IncludeTrailingPathDelimiter(FolderRoot),
                       recordIndex / FolderFileCount, recordIndex, column);
}

std::string TBlobUnloadOptions::UnloadValue(int64_t recordIndex, const std::string& columnName,
                                            std::string_view content) const {
    std::string file = UnloadFileName(recordIndex, columnName);
    std::error_code ignored;
    std::filesystem::create_directories(FileUtil::ExtractFilePath(file), ignored);
    FileUtil::WriteAllBytesAtomic(file, std::string(content));
    return file;
}

void RegisterLobConvertOptions() {
    const char* name = "ULobConvertOptions.TBlobUnloadOptions";
    if (!TRttiUtil::IsRegistered(name)) TRttiUtil::RegisterType<TBlobUnloadOptions>(name);
}
