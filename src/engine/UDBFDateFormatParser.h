#pragma once
// The date-format parser of DBF files: as Access, with 27 native formats and no time zone.
#include "engine/UAccessDateFormatParser.h"

class TDBFDateFormatParser : public TAccessDateFormatParser {
protected:
    void FillNativeFormats(TTextSet& nativeFormats) const override;
    void ConvertNativeValue() override;

private:
    static const TNativeRules& DBFRules();
};
