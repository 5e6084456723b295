#include "writers/UExcelExportOptions.h"

#include "db/UDBUtil.h"
#include "db/URttiUtil.h"
#include "platform/UIniFile.h"

void TExcelExportOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    file.WriteString(section, "SheetName", SheetName);
    file.WriteString(section, "SaveType", SaveType);
    file.WriteInteger(section, "RecordLimit", RecordLimit);
    file.WriteString(section, "ReplaceExistFile", ReplaceExistFile ? "-1" : "0");
}

void TExcelExportOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    SheetName = file.ReadString(section, "SheetName", "");
    SaveType = file.ReadString(section, "SaveType", "");
    RecordLimit =
        static_cast<int32_t>(file.ReadInteger(section, "RecordLimit", kDefaultRecordLimit));
    ReplaceExistFile = StrToBool(file.ReadString(section, "ReplaceExistFile", "0"));
}

bool TExcelExportOptions::Equals(const TExcelExportOptions& other) const {
    return SheetName == other.SheetName && SaveType == other.SaveType &&
           RecordLimit == other.RecordLimit && ReplaceExistFile == other.ReplaceExistFile;
}

void TExcelExportOptions::Assign(const TExcelExportOptions& other) {
    SheetName = other.SheetName;
    SaveType = other.SaveType;
    RecordLimit = other.RecordLimit;
    ReplaceExistFile = other.ReplaceExistFile;
}

TDirectExcelWriter* TExcelExportOptions::CreateWriter() {
    WriterObject = std::make_unique<TDirectExcelWriter>();
    return WriterObject.get();
}

void TExcelExportOptions::ConfigWriter() {
    TDirectExcelWriter& writer = *WriterObject;
    writer.SetSheetName(SheetName);
    writer.SetRecordLimit(RecordLimit);
    writer.SetSaveType(SaveType);
    writer.Backup(ReplaceExistFile);
    writer.InitByDestTableStruct(&Struct);
}

void TExcelExportOptions::ConfigFolderItem(const std::string& sheetName, int32_t recordLimit) {
    SheetName = sheetName;
    ReplaceExistFile = true;
    SaveType = "Replace";
    RecordLimit = recordLimit;
}

std::string ExcelFileTypeExtension(const std::string& fileType) {
    if (fileType == kXlsFileType) return "xls";
    if (fileType == kXlsxFileType) return "xlsx";
    return std::string();
}

void RegisterExcelExportOptions() {
    const char* name = "UExcelExportOptions.TExcelExportOptions";
    if (!TRttiUtil::IsRegistered(name)) TRttiUtil::RegisterType<TExcelExportOptions>(name);
}
