#pragma once
// Format options of the "Json" and "JsonSet" destinations: the layout and the array name,
// kept in the session file, and the JSON writer they configure.
#include <memory>
#include <string>

#include "engine/UTableStruct.h"
#include "platform/UObject.h"
#include "writers/UJsonWriter.h"

class TIniFile;

class TJsonExportOptions : public TObject {
public:
    std::string JsonFormat = TJsonWriter::kArrayWithName;
    std::string ArrayName;

    void SaveToFile(TIniFile& file, const std::string& section) const;
    void LoadFromFile(const TIniFile& file, const std::string& section);
    // Compares the layout only.
    bool Equals(const TJsonExportOptions& other) const;
    void Assign(const TJsonExportOptions& other);
    // A new writer, which replaces (and releases) the one made before.
    TJsonWriter* CreateWriter();
    TJsonWriter* Writer() const { return WriterObject.get(); }
    void ConfigWriter();
    std::string Extension() const { return "json"; }
    // The array is named after the table a folder destination is converting.
    void SetItemName(const std::string& name) { ArrayName = name; }
    // The structure the destination options fill from the column map.
    TTableStruct& TableStruct() { return Struct; }

private:
    TTableStruct Struct;
    std::unique_ptr<TJsonWriter> WriterObject;
};

// Makes "UJsonExportOptions.TJsonExportOptions" creatable by name (idempotent).
void RegisterJsonExportOptions();
