#pragma once
// One workbook per item in a folder: the file type decides the extension, every workbook
// is replaced, its sheet is named after the source item and holds at most RecordLimit rows.
#include <cstdint>
#include <string>

#include "session/UDestOptions.h"

// What a folder of workbooks sets on the Excel format options of each item; the Excel
// format options implement it.
class TExcelFolderItemOptions {
public:
    virtual ~TExcelFolderItemOptions() = default;
    virtual void SetItemSheetName(const std::string& name) = 0;
    // The existing-file switch on and the save mode "Replace".
    virtual void SetReplaceWorkbook() = 0;
    virtual void SetItemRecordLimit(int32_t limit) = 0;
};

class TExcelFolderContainOptions : public TDestSetContainOptions {
public:
    static constexpr const char* kXls = "Xls (Excel)";
    static constexpr const char* kXlsx = "Xlsx (Excel 2007)";
    static constexpr int32_t kDefaultRecordLimit = 65536;

    std::string DestFolder;
    std::string FileType;
    int32_t RecordLimit = kDefaultRecordLimit;

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    void ConfigItem(TDestOptions& dest, const TReferableItems& names) override;
    std::string Folder() const override { return DestFolder; }
    void SetFolder(const std::string& folder) override { DestFolder = folder; }
};
