/*
 * Replaces the column settings of the destination structure as one set.
 */
#include "writers/UFileExportOptions.h"

void TFileExportOptions::SetColumnInfo(const std::vector<std::string>& names,
                                       const TNameValueList& dateFormats,
                                       const std::vector<std::string>& numericColumns,
                                       const TNameValueList& nullIfs) {
    Struct.FieldNames = names;
    Struct.DateFormats = dateFormats;
    // No argument supplies these, so they are emptied rather than left from an earlier column map.
    Struct.SampledDateColumns.clear();
    Struct.NumericFields = numericColumns;
    Struct.NullIfs = nullIfs;
}
