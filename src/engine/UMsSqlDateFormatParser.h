#pragma once
// The date-format parser of SQL Server: values of 42 formats are rearranged into forms that
// CONVERT reads (yyyy-mm-dd, mm-dd-yyyy), month words become numbers.
#include "engine/UDateFormatParser.h"

class TMsSqlDateFormatParser : public TDateFormatParser {
public:
    std::string ToDBFormat(const std::string& format) const override;

protected:
    void FillNativeFormats(TTextSet& nativeFormats) const override;
    void ConvertNativeValue() override;
    void PostProcessValue() override;
};
