#pragma once
// Options for large-object columns, and the unload of each large-object value into a file of
// its own whose path the database reader then hands on as the column's value.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/UFieldType.h"
#include "platform/UObject.h"

class TIniFile;

// The columns whose values are unloaded: the large objects without variable byte columns
// (which readers write as hexadecimal text like fixed byte columns).
bool IsUnloadedLargeObjectType(TFieldType type);

class TLobConvertOptions : public TObject {
public:
    bool ExportClob = true;
    bool ExportBlob = false;

    virtual void SaveToFile(TIniFile& file, const std::string& section) const;
    virtual void LoadFromFile(const TIniFile& file, const std::string& section);
};

class TBlobUnloadOptions : public TLobConvertOptions {
public:
    bool ToSeparateFile = false;
    std::string FolderRoot;       // the folder under which the files go
    int32_t FolderFileCount = 0;  // files per sub-folder

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    // The five fields are equal.
    bool Equals(const TBlobUnloadOptions& other) const;
    void Assign(const TBlobUnloadOptions& other);

    // The file of one large-object value: FolderRoot/<sub-folder>/<row>.<column>.blob, where
    // the row is the reader's 1-based record index as eight digits and the sub-folder the row
    // divided by FolderFileCount, also as eight digits. Path separators and control characters
    // of the column name become "_", so a column name never leads out of the folder. Raises
    // "Division by zero" when FolderFileCount is 0.
    std::string UnloadFileName(int64_t recordIndex, const std::string& columnName) const;
    // Creates the missing folders (silently; the write then fails), writes the content to
    // UnloadFileName, replacing an existing file, and answers the file's path: the value the
    // reader hands on. A failure raises, which the row loop reports as a read error.
    std::string UnloadValue(int64_t recordIndex, const std::string& columnName,
                            std::string_view content) const;
};

// Makes "ULobConvertOptions.TBlobUnloadOptions" creatable by name (idempotent).
void RegisterLobConvertOptions();
