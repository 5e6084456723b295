#pragma once
#include "engine/UFieldType.h"
// The date-format parser of DB2: TIMESTAMP_FORMAT patterns (YYYY-MM-DD HH24:MI:SS.FF3).
#include "engine/UDateFormatParser.h"

class TDB2DateFormatParser : public TDateFormatParser {
public:
    std::string ToDBFormat(const std::string& format) const override;
    std::string ToFunctionFormat(const std::string& format,
                                 TFieldType fieldType) const override;

protected:
    void PostProcessValue() override;
};
