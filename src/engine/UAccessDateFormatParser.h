#pragma once
// The date-format parser of Access: values of 31 formats are rearranged into forms that
// CDate reads; patterns use hh for the hour and n for fractions.
#include "engine/UDateFormatParser.h"

class TAccessDateFormatParser : public TDateFormatParser {
public:
    std::string ToDBFormat(const std::string& format) const override;
    // Every "hh24" becomes "hh", then every "f" becomes "n" (shared with SQL Server and DBF).
    static std::string AccessSpelling(const std::string& format);

protected:
    void FillNativeFormats(TTextSet& nativeFormats) const override;
    void ConvertNativeValue() override;
    void PostProcessValue() override;
    // The rearrangement of every native format of Access.
    static const TNativeRules& AccessRules();
    // Moves the year of "dy mon dd hh24:mi:ss TZR yyyy" in front of the time, keeping the zone
    // behind it when `keepZone`.
    static std::string MoveYearBeforeTime(const std::string& value, bool keepZone);
};
