#pragma once
// JSON output in five layouts: an object holding one named array of row objects, a bare
// array, row objects separated by commas ("One By One"), or one compact object per line
// (every other layout name: "JSON Lines", "MongoDB Export Format").
//
// Values are quoted texts, bare numbers and Booleans, null, ISO date texts, or embedded JSON.
// The layouts that are documents always parse as JSON:
// - column and array names are escaped like values;
// - a NULL from the reader is null in every column kind; an empty text stays "";
// - a bare value that is no JSON number (NaN, Infinity) is written as a quoted text;
// - embedded JSON (a value framed by braces or brackets, or any value of a json or jsonb
//   column) is passed through unescaped when it is valid JSON, else written as a quoted
//   text; in the compact layout its line breaks become blanks so that a row keeps one line;
// - in ANSI every non-ASCII character is a "\uXXXX" escape, so the bytes are also UTF-8.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "writers/UFlatFileWriter.h"

// True when the text is one JSON value with nothing after it (RFC 8259; nesting up to 256).
bool IsJsonText(std::string_view text);
// Appends the text with the escapes a JSON string needs (backslash, double quote, controls).
void AppendJsonEscaped(std::string& out, std::string_view text);

class TJsonWriter : public TFlatFileWriter {
public:
    static constexpr const char* kArrayWithName = "Array With Name";
    static constexpr const char* kArrayWithoutName = "Array Without Name";
    static constexpr const char* kOneByOne = "One By One";

    TJsonWriter() : TFlatFileWriter(TCharacterStandIn::JsonEscape) {}

    void BeforeWork() override;
    void NewRecord() override;
    void SetValue(int32_t index, std::string_view value) override;
    void SetNullValue(int32_t index) override;
    void Write() override;
    void AfterWork() override;
    void InitBySourceTableStruct(const TTableStruct& tableStruct) override;
    void InitByDestTableStruct(TTableStruct* tableStruct) override;
    bool NeedReadSourceSample() override { return true; }
    // Date formats and numeric columns of the destination structure from the sample rows.
    void ReadSourceSample(const TSampleRows& rows) override;

    void SetJsonFormat(const std::string& value) { JsonFormat = value; }
    void SetArrayName(const std::string& value) { ArrayName = value; }
    const std::string& GetJsonFormat() const { return JsonFormat; }
    const std::string& GetArrayName() const { return ArrayName; }

private:
    // How a column's values are written, decided once per item.
    enum class TValueKind : uint8_t { Text, Date, Number, Float, Boolean, Json, Unknown };
    struct TColumn {
        TValueKind Kind = TValueKind::Text;
        std::string DateFormat;  // the catalogue format of a date column
        bool AutoDate = false;   // the format is detected per value
        bool Sampled = false;    // the format was guessed from sample rows of a date kind
    };
    struct TLayout {
        std::string_view Prologue, Opener, Indent, FieldBreak, Closer, Separator, End, Epilogue;
        bool Compact;
    };

    static const TLayout& LayoutOf(const std::string& format);
    const TColumn& ColumnOf(size_t index);
    void BuildColumns();
    void AppendField(int32_t index);
    void AppendValue(const TColumn& column, std::string_view value);
    void AppendDate(const TColumn& column, std::string_view value);
    void AppendQuoted(std::string_view text);

    int32_t ColumnCount = 0;
    std::string JsonFormat;
    std::string ArrayName;
    std::string DecimalSeparator = ".";

    const TLayout* Layout = nullptr;
    int64_t RecordsWritten = 0;
    std::vector<std::string> EscapedNames;
    std::vector<TColumn> Columns;
    bool ColumnsValid = false;
    std::string Scratch;
};
