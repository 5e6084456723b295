#pragma once
// The destination options of a file: the file with its encoding, the format options of
// the destination word, and the column map handed to the format's writer.
#include <memory>
#include <string>

#include "session/UDestOptions.h"
#include "writers/UFileExportOptions.h"

class TConvertSessionObjectFactory;

class TFileDestOptions : public TDestOptions {
public:
    // The format options are made by the factory from the word ("Csv", "Excel", ...).
    TFileDestOptions(const std::string& destType, TConvertSessionObjectFactory& factory);
    ~TFileDestOptions() override;

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    // Raises "TFileDestOptions.LoadFromFile, Parse Fields Error." for a malformed Fields entry.
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    void BuildWriter() override;
    // "File: " + the file + " " + the format's description.
    std::string DestDescription() override;
    // The file name without its folder.
    std::string DestItemName() override;

    const std::string& DestType() const { return DestTypeValue; }
    const std::string& DestFile() const { return FileOptions.DestFile; }
    void SetDestFile(const std::string& file) { FileOptions.DestFile = file; }
    const std::string& Encoding() const { return FileOptions.Encoding; }
    void SetEncoding(const std::string& encoding) { FileOptions.Encoding = encoding; }
    void SetCompression(const TOutputCompressionKeys& keys) { FileOptions.Compression = keys; }
    TFileExportOptions& FormatOptions() const { return *Format; }
    // The file and encoding keys, as the wizard's file area edits them.
    TDestFileOptions& FileSettings() { return FileOptions; }

private:
    std::string DestTypeValue;
    TDestFileOptions FileOptions;
    std::unique_ptr<TFileExportOptions> Format;
};

// The destination options of a folder's item, which are always file destinations; raises
// "<operation>: the destination options are not a file (<class>)" otherwise.
TFileDestOptions& FileDestOf(TDestOptions& dest, const char* operation);
