/*
 * Gives field types their display names and sorts them into families, with plain lookups and no
 * state. The name comes from a table indexed by the enum value, while the date, numeric, binary
 * and text tests name their members one by one. A type added to the enum therefore belongs to no
 * family until it is listed in one.
 */
#include "engine/UFieldType.h"

#include <array>

std::string FieldTypeName(TFieldType type) {
    // The order must be that of TFieldType, since the enum value is the index: Date has the value
    // 9 and finds "ftDate". A type inserted in the middle of the enum alone would shift the names
    // of the types after it.
    static constexpr std::array<const char*, 35> kNames = {
        "ftUnknown",  "ftString",        "ftSmallint",
        "ftInteger",  "ftWord",          "ftBoolean",
        "ftFloat",    "ftCurrency",      "ftBCD",
        "ftDate",     "ftTime",          "ftDateTime",
        "ftBytes",    "ftVarBytes",      "ftAutoInc",
        "ftBlob",     "ftMemo",          "ftGraphic",
        "ftFmtMemo",  "ftFixedChar",     "ftWideString",
        "ftLargeint", "ftGuid",          "ftTimeStamp",
        "ftFMTBcd",   "ftFixedWideChar", "ftWideMemo",
        "ftLongWord", "ftShortint",      "ftByte",
        "ftExtended", "ftSingle",        "ftTimeStampOffset",
        "ftOraBlob",  "ftOraClob"};
    auto index = static_cast<size_t>(type);
    // A value beyond the table, such as a type added only to the enum's end, gets the unknown name
    // instead of a read outside the array.
    return index < kNames.size() ? kNames[index] : "ftUnknown";
}

bool IsServerDateKind(TFieldType type) {
    return type == TFieldType::Date || type == TFieldType::DateTime ||
           type == TFieldType::TimeStamp || type == TFieldType::TimeStampOffset;
}

// Differs from IsServerDateKind only by Time, so a new type that holds a calendar date has to be
// added to both.
bool IsDateTimeFieldType(TFieldType type) {
    switch (type) {
        case TFieldType::Date:
        case TFieldType::Time:
        case TFieldType::DateTime:
        case TFieldType::TimeStamp:
        case TFieldType::TimeStampOffset:
            return true;
        default:
            return false;
    }
}

bool IsNumericFieldType(TFieldType type) {
    switch (type) {
        case TFieldType::Smallint:
        case TFieldType::Integer:
        case TFieldType::Word:
        case TFieldType::Float:
        case TFieldType::Currency:
        case TFieldType::BCD:
        case TFieldType::AutoInc:
        case TFieldType::Largeint:
        case TFieldType::Shortint:
            return true;
        default:
            return false;
    }
}

bool IsBlobFieldType(TFieldType type) {
    switch (type) {
        case TFieldType::VarBytes:
        case TFieldType::Blob:
        case TFieldType::Graphic:
        case TFieldType::OraBlob:
            return true;
        default:
            return false;
    }
}

bool IsClobFieldType(TFieldType type) {
    switch (type) {
        case TFieldType::Memo:
        case TFieldType::FmtMemo:
        case TFieldType::OraClob:
        case TFieldType::WideMemo:
            return true;
        default:
            return false;
    }
}

bool IsLargeObjectFieldType(TFieldType type) {
    // Built from the two family tests, so a type added to either list counts here without a
    // change.
    return IsBlobFieldType(type) || IsClobFieldType(type);
}
