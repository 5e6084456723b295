#pragma once
// The PostgreSQL catalogue: schemas and columns from INFORMATION_SCHEMA, keys and indexes
// from pg_index, the default schema from current_schema(). Schema and table names are sent
// as bound parameters, so any name (quotes, blanks, capitals) is matched exactly.
#include "db/UUniDBDictionary.h"

class TPostgresDBDictionary : public TUniDBDictionary {
public:
    std::vector<std::string> GetSchemas() override;
    // current_schema(), trimmed (empty when no schema of the search path exists);
    // "public" when the question fails.
    std::string GetDefaultSchema() override;
    TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
    // Two statements for all the tables.
    std::shared_ptr<const TTableCatalogue> ReadTableCatalogue(
        const std::string& schema, const std::vector<std::string>& tables) override;
    std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema,
                                             const std::string& table) override;
    // The table is found as a statement naming it by its qualified name finds it.
    std::vector<std::string> GetPrimaryKeyColumns(const std::string& schema,
                                                  const std::string& table) override;
};

// The type text of a column from its INFORMATION_SCHEMA entry: numeric kinds carry
// "(precision,scale)", the length kinds "(length)". `containsNumeric` chooses the rule that
// takes any type text containing "decimal" or "numeric" as a numeric kind (the table
// description) over the one that takes only those two words (the field types).
std::string ColumnTypeText(const std::string& dataType, const std::string& maxLength,
                           const std::string& precision, const std::string& scale,
                           bool containsNumeric);
