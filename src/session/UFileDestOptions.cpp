/*
 * Joins the file settings, the options of one file format and the column list into the writer for
 * one output file. Saving and loading pass through these three parts in the same order, all in one
 * section. BuildWriter creates and sets up the writer inside the format options and then takes it
 * over.
 */
#include "session/UFileDestOptions.h"

#include "platform/UExceptions.h"
#include "platform/UFileUtil.h"
#include "platform/UIniFile.h"
#include "platform/UStrUtil.h"
#include "session/USessionObjectFactory.h"

TFileDestOptions::TFileDestOptions(const std::string& destType,
                                   TConvertSessionObjectFactory& factory)
    : DestTypeValue(destType), Format(factory.NewFileExportOptions(destType)) {
    // The matcher gets a function instead of a pointer, so the parser can be looked up when
    // needed, even after loading has changed the format options.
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
    SaveColumns(file, section);
}

void TFileDestOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    FileOptions.LoadFromFile(file, section);
    // Set before the format options load, so that they already have the name of the file their
    // keys describe.
    Format->FileName = FileOptions.DestFile;
    Format->LoadFromFile(file, section);
    LoadColumns(file, section);
}

bool TFileDestOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && FileOptions.Equals(o->FileOptions) && Format->Equals(*o->Format) &&
           ColumnsEqual(*o);
}

void TFileDestOptions::BuildWriter() {
    // The previous writer may refer to the structure that SetColumnInfo is about to change, so it
    // goes first.
    ReleaseWriter();
    Format->FileName = FileOptions.DestFile;
    // This pointer is only borrowed: the format options own the writer until TakeWriter hands it
    // over.
    TFileWriter* writer = Format->CreateWriter();
    writer->SetFileName(FileOptions.DestFile);
    writer->SetEncoding(FileOptions.Encoding);
    writer->SetCompression(FileOptions.Compression.Compression, FileOptions.Compression.Level);
    // The columns and ItemNamed must be in place before ConfigWriter, which sets up the writer
    // from the format options.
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
