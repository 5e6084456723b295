#pragma once
// Options for large-object columns, kept in a table or query session: whether the values of
// binary (ExportBlob) and character (ExportClob) large objects go into files of their own,
// and where. The database reader follows them through TLobUnloadSettings and hands on each
// file's path as the column's value.
#include <cstdint>
#include <string>

#include "db/ULobUnloadSettings.h"
#include "engine/UDataConvertModel.h"

class TLobConvertOptions : public TDataConvertModel {
public:
    bool ExportClob = true;
    bool ExportBlob = false;

    // Keys ExportBlob and ExportClob.
    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

class TBlobUnloadOptions : public TLobConvertOptions, public TLobUnloadSettings {
public:
    bool ToSeparateFile = false;
    std::string FolderRoot;          // the folder under which the files go
    int32_t FolderFileCount = 1000;  // files per sub-folder

    // Also keys ToSeparateFile, FolderRoot and FolderFileCount.
    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    // The five fields are equal.
    bool Equals(const TDataConvertModel& other) const override;
    void Assign(const TBlobUnloadOptions& other);

    bool UnloadToSeparateFile() const override { return ToSeparateFile; }
    bool UnloadBinaryObjects() const override { return ExportBlob; }
    bool UnloadTextObjects() const override { return ExportClob; }
    std::string UnloadFolderRoot() const override { return FolderRoot; }
    int32_t UnloadFolderFileCount() const override { return FolderFileCount; }
    // The options name no item: the files go right below FolderRoot.
    std::string UnloadItemFolder() const override { return {}; }
};

// Makes "ULobConvertOptions.TBlobUnloadOptions" creatable by name (idempotent).
void RegisterLobConvertOptions();
