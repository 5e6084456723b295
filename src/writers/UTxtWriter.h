#pragma once
// Delimited text output (TXT, CSV, TSV): one line per row with a delimiter, optional
// quoting, an optional header line and an optional trailing delimiter.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/UByteSet.h"
#include "writers/UFlatFileWriter.h"

class TTxtWriter : public TFlatFileWriter {
public:
    TTxtWriter();

    void BeforeWork() override;
    void NewRecord() override {
        Line.clear();
        NewRowCheck();
    }
    void SetValue(int32_t index, std::string_view value) override;
    void Write() override;
    void InitBySourceTableStruct(const TTableStruct& tableStruct) override;

    // "TAB" is a tab, "WHITESPACE" a blank, anything else the delimiter itself.
    void SetDelimiterName(const std::string& name);
    void SetDelimiter(const std::string& text) { Delimiter = text; }
    void SetQuoteChar(char quote) { SetQuote(std::string(1, quote)); }
    void SetQuote(const std::string& text);
    void SetHeader(bool value) { Header = value; }
    void SetTrailing(bool value) { Trailing = value; }
    void SetQuotedNumber(bool value);
    void SetReplaceCRLF(bool value);
    void SetSourceFieldNames(const std::vector<std::string>& names);

    const std::string& GetDelimiter() const { return Delimiter; }
    const std::string& GetQuote() const { return Quote; }
    bool GetHeader() const { return Header; }
    bool GetTrailing() const { return Trailing; }
    bool GetQuotedNumber() const { return QuotedNumber; }
    bool GetReplaceCRLF() const { return ReplaceCRLF; }

private:
    enum class TColumnKind : uint8_t { Quoted, Unquoted, Unknown };

    void AppendEscaped(std::string& out, std::string_view value) const;
    TColumnKind KindOf(size_t index);
    void Reconfigured();

    std::string Delimiter;
    std::string Quote;
    bool Header = false;
    bool Trailing = false;
    bool QuotedNumber = true;
    bool ReplaceCRLF = true;

    // Bytes that need escaping under the current settings.
    TByteSet Special;
    // Per source column: quoted, written bare, or without a type; rebuilt after changes.
    std::vector<TColumnKind> ColumnKinds;
    bool ColumnKindsValid = false;
};
