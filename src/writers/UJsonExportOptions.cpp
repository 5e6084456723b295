#include "writers/UJsonExportOptions.h"

#include "db/URttiUtil.h"
#include "platform/UIniFile.h"

void TJsonExportOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    file.WriteString(section, "JsonFormat", JsonFormat);
    file.WriteString(section, "ArrayName", ArrayName);
}

void TJsonExportOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    JsonFormat = file.ReadString(section, "JsonFormat", TJsonWriter::kArrayWithName);
    ArrayName = file.ReadString(section, "ArrayName", "");
}

bool TJsonExportOptions::Equals(const TJsonExportOptions& other) const {
    return JsonFormat == other.JsonFormat;
}

void TJsonExportOptions::Assign(const TJsonExportOptions& other) {
    JsonFormat = other.JsonFormat;
    ArrayName = other.ArrayName;
}

TJsonWriter* TJsonExportOptions::CreateWriter() {
    WriterObject = std::make_unique<TJsonWriter>();
    return WriterObject.get();
}

void TJsonExportOptions::ConfigWriter() {
    TJsonWriter& writer = *WriterObject;
    writer.SetJsonFormat(JsonFormat);
    writer.SetArrayName(ArrayName);
    writer.InitByDestTableStruct(&Struct);
}

void RegisterJsonExportOptions() {
    const char* name = "UJsonExportOptions.TJsonExportOptions";
    if (!TRttiUtil::IsRegistered(name)) TRttiUtil::RegisterType<TJsonExportOptions>(name);
}
