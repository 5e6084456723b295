#pragma once
// The data-access pack's metadata service, answered by catalogue queries: the kinds
// "Tables", "Indexes" and "IndexColumns" with their restrictions and result columns.
//
// A restriction is matched exactly, quotes and blanks included (a name is never unquoted:
// "\"Sales\"" is a table of its own). An empty restriction matches everything.
// Restriction values travel as bound parameters, never inside the statement text.
#include <map>
#include <memory>
#include <string>

#include "db/UUniConnection.h"

class TUniMetaData {
public:
    explicit TUniMetaData(TUniConnection& connection) : query_(connection) {}

    // "Tables" (TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE "TABLE" or "VIEW"),
    // "Indexes" (TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, UNIQUE) or "IndexColumns"
    // (TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, COLUMN_NAME, COLUMN_POSITION).
    std::string MetaDataKind;
    // Restriction name = value; the names are the result columns above (UNIQUE and the
    // positions excepted).
    std::map<std::string, std::string, StrUtil::LessText> Restrictions;

    // Raises "Unknown metadata kind: " + kind for any other kind.
    void Open();
    bool Eof() const { return query_.Eof(); }
    void Next() { query_.Next(); }
    const TUniField& FieldByName(const std::string& name) const { return query_.FieldByName(name); }

private:
    TUniQuery query_;
};
