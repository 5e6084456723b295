/*
 * Stores the large-object settings in an ini section, reads them back, compares them and copies
 * them. TBlobUnloadOptions runs the save, load and compare of its base and adds its three folder
 * fields, so both levels share one section. A new field has to go into save, load, Equals and
 * Assign alike, or it is lost or overlooked on one of these paths.
 */
#include "writers/ULobConvertOptions.h"

#include <limits>

#include "platform/UIniFile.h"
#include "platform/URttiUtil.h"

void TLobConvertOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    file.WriteBool(section, "ExportBlob", ExportBlob);
    file.WriteBool(section, "ExportClob", ExportClob);
}

void TLobConvertOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    // A missing key gives false for both flags, also for ExportClob, which is true in a newly made
    // object.
    ExportBlob = file.ReadBool(section, "ExportBlob", false);
    ExportClob = file.ReadBool(section, "ExportClob", false);
}

bool TLobConvertOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && ExportClob == o->ExportClob && ExportBlob == o->ExportBlob;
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
    // Read into a wider type and range-checked, so that a number too big for 32 bits is not cut
    // down to an unrelated count: 3000000000 is above 2147483647 and gives 1000. Zero and negative
    // counts in range are kept.
    long long count = file.ReadInteger(section, "FolderFileCount", kDefaultCount);
    bool fits = count >= std::numeric_limits<int32_t>::min() &&
                count <= std::numeric_limits<int32_t>::max();
    FolderFileCount = fits ? static_cast<int32_t>(count) : kDefaultCount;
}

bool TBlobUnloadOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && TLobConvertOptions::Equals(other) && ToSeparateFile == o->ToSeparateFile &&
           FolderRoot == o->FolderRoot && FolderFileCount == o->FolderFileCount;
}

void TBlobUnloadOptions::Assign(const TBlobUnloadOptions& other) {
    ExportClob = other.ExportClob;
    ExportBlob = other.ExportBlob;
    ToSeparateFile = other.ToSeparateFile;
    FolderRoot = other.FolderRoot;
    FolderFileCount = other.FolderFileCount;
}

void RegisterLobConvertOptions() {
    const char* name = "ULobConvertOptions.TBlobUnloadOptions";
    if (!TRttiUtil::IsRegistered(name)) TRttiUtil::RegisterType<TBlobUnloadOptions>(name);
}
