#include "engine/UFieldType.h"

#include <array>

std::string FieldTypeName(TFieldType type) {
    static constexpr std::array<const char*, 35> kNames = {
        "ftUnknown",  "ftString",        "ftSmallint",   "ftInteger",  "ftWord",     "ftBoolean",
        "ftFloat",    "ftCurrency",      "ftBCD",        "ftDate",     "ftTime",     "ftDateTime",
        "ftBytes",    "ftVarBytes",      "ftAutoInc",    "ftBlob",     "ftMemo",     "ftGraphic",
        "ftFmtMemo",  "ftFixedChar",     "ftWideString", "ftLargeint", "ftGuid",     "ftTimeStamp",
        "ftFMTBcd",   "ftFixedWideChar", "ftWideMemo",   "ftLongWord", "ftShortint", "ftByte",
        "ftExtended", "ftSingle", "ftTimeStampOffset", "ftOraBlob", "ftOraClob"};
    auto index = static_cast<size_t>(type);
    return index < kNames.size() ? kNames[index] : "ftUnknown";
}
