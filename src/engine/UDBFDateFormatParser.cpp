/*
 * Derives the DBF rules from those of Access and uses the one table both to announce the native
 * formats and to convert their values, so the two cannot disagree.
 */
#include "engine/UDBFDateFormatParser.h"

const TDateFormatParser::TNativeRules& TDBFDateFormatParser::DBFRules() {
    static const TNativeRules rules = [] {
        // Works on a copy, so the table of Access keeps the formats erased here and its own rule
        // for the year.
        TNativeRules result = AccessRules();
        for (const char* format : {"yyyy_mm_dd hh24:mi:ss", "yyyy_mm_dd hh24_mi_ss",
                                   "dd/mon/yyyy:hh24:mi:ss TZR", "yyyy-mm-dd hh24:mi:ss UTC"})
            result.erase(format);
        result["dy mon dd hh24:mi:ss TZR yyyy"] = [](const std::string& v) {
            return MoveYearBeforeTime(v, false);
        };
        return result;
    }();
    return rules;
}

void TDBFDateFormatParser::FillNativeFormats(TTextSet& nativeFormats) const {
    AddNativeFormats(DBFRules(), nativeFormats);
}

void TDBFDateFormatParser::ConvertNativeValue() {
    ApplyNativeRule(DBFRules());
}
