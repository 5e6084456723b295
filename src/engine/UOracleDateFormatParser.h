#pragma once
#include "engine/UFieldType.h"
// The date-format parser of Oracle: TO_DATE/TO_TIMESTAMP patterns (YYYY-MM-DD HH24:MI:SS.FF3,
// TZH:TZM for offsets); a value "sysdate" stands for the current date-time.
#include "engine/UDateFormatParser.h"

class TOracleDateFormatParser : public TDateFormatParser {
public:
    std::string ToDBFormat(const std::string& format) const override;
    // Offsets and fractions on a column without them are read by TO_TIMESTAMP_TZ or
    // TO_TIMESTAMP and converted; the result then holds "ParamName" where the value goes.
    std::string ToFunctionFormat(const std::string& format,
                                 TFieldType fieldType) const override;

protected:
    void FillNativeFormats(TTextSet& nativeFormats) const override;
    void ConvertNativeValue() override;
    void PostProcessValue() override;
};
