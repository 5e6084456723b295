#pragma once
// Format options of the "Excel" destination: sheet name, save type, rows per sheet and
// whether an existing workbook is replaced, kept in the session file, and the Excel writer
// they configure.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/UTableStruct.h"
#include "platform/UObject.h"
#include "writers/UDirectExcelWriter.h"

class TIniFile;

class TExcelExportOptions : public TObject {
public:
    static constexpr int32_t kDefaultRecordLimit = 65536;

    std::string SheetName;
    std::string SaveType;  // "Replace", or anything else for appending
    int32_t RecordLimit = kDefaultRecordLimit;
    bool ReplaceExistFile = false;

    void SaveToFile(TIniFile& file, const std::string& section) const;
    // Raises EConvertError when "ReplaceExistFile" holds no boolean text.
    void LoadFromFile(const TIniFile& file, const std::string& section);
    // The four stored fields are equal.
    bool Equals(const TExcelExportOptions& other) const;
    void Assign(const TExcelExportOptions& other);
    // A new writer, which replaces (and releases) the one made before.
    TDirectExcelWriter* CreateWriter();
    TDirectExcelWriter* Writer() const { return WriterObject.get(); }
    // Settings into the writer, then its backup of the existing file (under the writer's
    // file name, which must be set first), then the destination structure.
    void ConfigWriter();
    std::string FormatDescription() const { return "Sheet: " + SheetName; }
    // Excel folder destinations take the extension from their file type.
    std::string Extension() const { return std::string(); }
    // One workbook per table in a folder: the table's sheet replaces any workbook there.
    void ConfigFolderItem(const std::string& sheetName, int32_t recordLimit);
    // The structure the destination options fill from the column map.
    TTableStruct& TableStruct() { return Struct; }

private:
    TTableStruct Struct;
    std::unique_ptr<TDirectExcelWriter> WriterObject;
};

// The file types of the Excel folder destination and the extensions they give ("xls",
// "xlsx"; the empty text for any other type).
constexpr const char* kXlsFileType = "Xls (Excel)";
constexpr const char* kXlsxFileType = "Xlsx (Excel 2007)";
std::string ExcelFileTypeExtension(const std::string& fileType);

// Makes "UExcelExportOptions.TExcelExportOptions" creatable by name (idempotent).
void RegisterExcelExportOptions();
