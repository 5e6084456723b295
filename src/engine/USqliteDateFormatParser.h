#pragma once
// The date-format parser of SQLite: every value is rebuilt as yyyy-mm-dd hh:mi:ss.fff, the
// only form SQLite's date functions read.
#include "engine/UDateFormatParser.h"

class TSqliteDateFormatParser : public TDateFormatParser {
protected:
    void FillNativeFormats(TTextSet& nativeFormats) const override;
    void ConvertNativeValue() override;
    void PostProcessValue() override;
};
