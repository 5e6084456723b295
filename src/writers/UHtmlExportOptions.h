#pragma once
// Format options of the "Html" and "HtmlSet" destinations: no settings of their own, only
// the HTML writer they create and configure.
#include <memory>
#include <string>

#include "engine/UTableStruct.h"
#include "platform/UObject.h"
#include "writers/UHtmlWriter.h"

class TIniFile;

class THtmlExportOptions : public TObject {
public:
    // Nothing is stored or read.
    void SaveToFile(TIniFile& /*file*/, const std::string& /*section*/) const {}
    void LoadFromFile(const TIniFile& /*file*/, const std::string& /*section*/) {}
    bool Equals(const THtmlExportOptions& /*other*/) const { return true; }
    void Assign(const THtmlExportOptions& /*other*/) {}
    // A new writer, which replaces (and releases) the one made before.
    THtmlWriter* CreateWriter();
    THtmlWriter* Writer() const { return WriterObject.get(); }
    void ConfigWriter() { WriterObject->InitByDestTableStruct(&Struct); }
    std::string Extension() const { return "html"; }
    // The structure the destination options fill from the column map.
    TTableStruct& TableStruct() { return Struct; }

private:
    TTableStruct Struct;
    std::unique_ptr<THtmlWriter> WriterObject;
};

// Makes "UHtmlExportOptions.THtmlExportOptions" creatable by name (idempotent).
void RegisterHtmlExportOptions();
