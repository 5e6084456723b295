#pragma once
// The description of one table: its columns with their type texts, null rules, defaults,
// primary key and indexes. The catalogue answers with it, and table creation builds from it.
#include <string>
#include <utility>
#include <vector>

#include "engine/UTableStruct.h"

class TTableInfo {
public:
    TTableInfo() = default;
    TTableInfo(std::string schema, std::string tableName)
        : Schema(std::move(schema)), TableName(std::move(tableName)) {}

    std::string Schema;
    std::string TableName;
    // Column names in the order the catalogue returned them.
    std::vector<std::string> ColumnNames;
    // Column name = type text ("numeric(12,2)", "character varying(40)", "text").
    TNameValueList ColumnTypes;
    // Column name = "-1" when the column refuses NULL, "0" otherwise.
    TNameValueList NotNulls;
    // Column name = "-1" for each primary-key column.
    TNameValueList PrimaryKeys;
    // Column name = "-1"/"0"; the PostgreSQL catalogue leaves it empty.
    TNameValueList AutoIncrements;
    // Column name = default expression as the server reports it; absent when none.
    TNameValueList Defaults;
    // Index name = its column names joined by "," in the order the server returned them.
    TNameValueList IndexColumns;
    // Index name = "UNIQUE" or "NON_UNIQUE".
    TNameValueList IndexTypes;
};
