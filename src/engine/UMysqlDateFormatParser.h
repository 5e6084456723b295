/*
 * Declares the overrides that pair a MySQL pattern with a value reshaped to fit it; zone and
 * weekday must be dropped from both or the two no longer match.
 */
#pragma once
#include "engine/UFieldType.h"
// The date-format parser of MySQL: STR_TO_DATE patterns (%Y-%m-%d %H:%i:%s.%f).
#include "engine/UDateFormatParser.h"

class TMysqlDateFormatParser : public TDateFormatParser {
public:
    std::string ToDBFormat(const std::string& format) const override;
    std::string ToFunctionFormat(const std::string& format,
                                 TFieldType fieldType) const override;

protected:
    void FillNativeFormats(TTextSet& nativeFormats) const override;
    void ConvertNativeValue() override;
    void PostProcessValue() override;
};
