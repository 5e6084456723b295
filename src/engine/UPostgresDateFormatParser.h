#pragma once
#include "engine/UFieldType.h"
// The date-format parser of PostgreSQL: to_timestamp patterns (YYYY-MM-DD HH24:MI:SS.MS).
#include "engine/UDateFormatParser.h"

class TPostgresDateFormatParser : public TDateFormatParser {
public:
    std::string ToDBFormat(const std::string& format) const override;
    std::string ToFunctionFormat(const std::string& format,
                                 TFieldType fieldType) const override;

protected:
    void PostProcessValue() override;
};
