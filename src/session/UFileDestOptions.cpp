#include "session/UFileDestOptions.h"

#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"
#include "platform/UIniFile.h"
#include "platform/UStrUtil.h"
#include "session/USessionObjectFactory.h"

TFileDestOptions::TFileDestOptions(const std::string& destType,
                                   TConvertSessionObjectFactory& factory)
    : DestTypeValue(destType), Format(factory.NewFileExportOptions(destType)) {
    Matcher = std::make_unique<TFileDateFormatMatcher>(
        [this] { return &Format->TableStruct().DateFormatParser(); });
}

TFileDestOptions::~TFileDestOptions() {
    // The writer may refer to the format options' structure: release it first.
    ReleaseWriter();
}

void TFileDestOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    FileOptions.SaveToFile(file, section);
    Format->SaveToFile(file, section);
    std::vector<std::string> entries;
    for (const std::string& name : ColumnNames)
        entries.push_back(name + "##" + DateFormats.Value(name) + "#" + NullIfs.Value(name));
    file.WriteString(section, "Fields", SessionValues::JoinList(entries, '|'));
}

void TFileDestOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    FileOptions.LoadFromFile(file, section);
    Format->FileName = FileOptions.DestFile;
    Format->LoadFromFile(file, section);
    std::string fields = file.ReadString(section, "Fields", "");
    if (fields.empty()) return;
    std::vector<TDestItemInfo> columns;
    for (const std::string& entry : SessionValues::SplitList(fields, '|')) {
        std::vector<std::string> parts = StrUtil::Split(entry, '#');
        if (parts.size() < 4)
            throw EVellmarError("TFileDestOptions.LoadFromFile, Parse Fields Error.");
        columns.push_back({parts[0], parts[2], parts[3], false});
    }
    ClearColumns();
    for (const TDestItemInfo& column : columns) AddColumn(column);
}

bool TFileDestOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && FileOptions.Equals(o->FileOptions) && Format->Equals(*o->Format) &&
           ColumnsEqual(*o);
}

void TFileDestOptions::BuildWriter() {
    ReleaseWriter();
    Format->FileName = FileOptions.DestFile;
    TFileWriter* writer = Format->CreateWriter();
    writer->SetFileName(FileOptions.DestFile);
    writer->SetEncoding(FileOptions.Encoding);
    writer->SetCompression(FileOptions.Compression.Compression, FileOptions.Compression.Level);
    Format->SetColumnInfo(ColumnNames, DateFormats, NumericColumns, NullIfs);
    Format->ItemNamed = ItemNamed;
    Format->ConfigWriter();
    Writer = Format->TakeWriter();
}

std::string TFileDestOptions::DestDescription() {
    return "File: " + FileOptions.DestFile + " " + Format->FormatDescription();
}

std::string TFileDestOptions::DestItemName() {
    return FileUtil::ExtractFileName(FileOptions.DestFile);
}

TFileDestOptions& FileDestOf(TDestOptions& dest, const char* operation) {
    if (auto* file = dynamic_cast<TFileDestOptions*>(&dest)) return *file;
    throw EVellmarError(std::string(operation) + ": the destination options are not a file (" +
                        ClassNameOf(typeid(dest)) + ")");
}
