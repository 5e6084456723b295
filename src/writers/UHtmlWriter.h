#pragma once
// HTML output: one table with a fixed built-in style sheet, a header row of column names and
// one table row per source row. Names and values are escaped as text, so data never becomes
// markup, and the document names the character set of its encoding; a character the encoding
// lacks is a character reference.
#include <cstdint>
#include <string_view>

#include "writers/UFlatFileWriter.h"

class THtmlWriter : public TFlatFileWriter {
public:
    THtmlWriter() : TFlatFileWriter(TCharacterStandIn::CharacterReference) {}
    void BeforeWork() override;
    void NewRecord() override { Line = "<tr>\r\n"; }
    void SetValue(int32_t index, std::string_view value) override;
    void Write() override;
    void AfterWork() override;
};
