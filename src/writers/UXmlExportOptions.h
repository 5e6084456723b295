#pragma once
// Format options of the "Xml" and "XmlSet" destinations: root and record names and the
// column form, kept in the session file, and the XML writer they configure.
#include <memory>
#include <string>

#include "engine/UTableStruct.h"
#include "platform/UObject.h"
#include "writers/UXmlWriter.h"

class TIniFile;

class TXmlExportOptions : public TObject {
public:
    std::string RootName;
    std::string RecordName;
    std::string FieldNodeType;  // "Child Element" or "Attribute"

    void SaveToFile(TIniFile& file, const std::string& section) const;
    void LoadFromFile(const TIniFile& file, const std::string& section);
    // The three stored fields are equal.
    bool Equals(const TXmlExportOptions& other) const;
    void Assign(const TXmlExportOptions& other);
    // A new writer, which replaces (and releases) the one made before.
    TXmlWriter* CreateWriter();
    TXmlWriter* Writer() const { return WriterObject.get(); }
    void ConfigWriter();
    std::string Extension() const { return "xml"; }
    // Root and record names from a table name: "Users" gives Users and User, "Cities" gives
    // Cities and city, "Company" gives Companies and Company, "ORDER" gives ORDERS and ORDER.
    void SetItemName(const std::string& name);
    // The structure the destination options fill from the column map.
    TTableStruct& TableStruct() { return Struct; }

private:
    TTableStruct Struct;
    std::unique_ptr<TXmlWriter> WriterObject;
};

// Makes "UXmlExportOptions.TXmlExportOptions" creatable by name (idempotent).
void RegisterXmlExportOptions();
