#pragma once
// One file per item in a folder: each item's file is named after the item, with the
// extension of the format, and takes the settings of a template of the format options.
#include <memory>
#include <string>

#include "session/UDestOptions.h"
#include "writers/UFileExportOptions.h"

class TConvertSessionObjectFactory;

class TFolderContainOptions : public TDestSetContainOptions {
public:
    TFolderContainOptions(const std::string& destType, TConvertSessionObjectFactory& factory);

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    // The item's file: folder/<safe DestName>.<extension>; the folder's encoding; the
    // template's settings; SourceName as the format's item name.
    void ConfigItem(TDestOptions& dest, const TReferableItems& names) override;
    std::string Folder() const override { return FolderOptions.DestFolder; }
    void SetFolder(const std::string& folder) override { FolderOptions.DestFolder = folder; }

    TDestFolderOptions& FolderSettings() { return FolderOptions; }
    TFileExportOptions& TemplateOptions() const { return *Template; }

private:
    std::string DestTypeValue;
    TDestFolderOptions FolderOptions;
    std::unique_ptr<TFileExportOptions> Template;
};
