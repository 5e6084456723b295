#pragma once
// Format options of the "Txt", "Csv" and "Tsv" destinations (and their folder forms): the
// delimiter, quote and flags kept in the session file, and the text writer they configure.
#include <memory>
#include <string>

#include "engine/UTableStruct.h"
#include "platform/UObject.h"
#include "writers/UTxtWriter.h"

class TIniFile;

class TTxtExportOptions : public TObject {
public:
    std::string DestDelimiter;  // a delimiter name or the delimiter itself
    std::string DestQuotedBy;   // the quote, or "None"
    bool DestQuotedNumber = true;
    bool DestHeader = false;
    bool DestTrailing = false;
    bool DestReplaceCRLF = true;
    std::string FileExt;  // extension of files a folder destination names itself

    void SaveToFile(TIniFile& file, const std::string& section) const;
    // Reads the keys, falling back to the older key names of earlier sessions.
    void LoadFromFile(const TIniFile& file, const std::string& section);
    // The six stored fields are equal.
    bool Equals(const TTxtExportOptions& other) const;
    void Assign(const TTxtExportOptions& other);
    // A new writer, which replaces (and releases) the one made before.
    TTxtWriter* CreateWriter();
    TTxtWriter* Writer() const { return WriterObject.get(); }
    void ConfigWriter();
    std::string Extension() const { return FileExt.empty() ? "txt" : FileExt; }
    // The structure the destination options fill from the column map.
    TTableStruct& TableStruct() { return Struct; }

private:
    TTableStruct Struct;
    std::unique_ptr<TTxtWriter> WriterObject;
};

// Makes "UTxtExportOptions.TTxtExportOptions" creatable by name (idempotent).
void RegisterTxtExportOptions();
