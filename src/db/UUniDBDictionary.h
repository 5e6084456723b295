#pragma once
// The catalogue answered through the data-access pack: queries on the connection, table
// and view names from the pack's metadata, and the server's database list.
#include <memory>
#include <string>
#include <vector>

#include "db/UDBDictionary.h"

class TUniQuery;

class TUniDBDictionary : public TDBDictionary {
public:
    std::string GetDisplayName() override;
    std::vector<std::string> GetTables(const std::string& schema) override;
    std::vector<std::string> GetViews(const std::string& schema) override;

    // A new query bound to the connection, owned by the caller.
    std::unique_ptr<TUniQuery> NewQuery();
    // Names of the relations of the kind ("TABLE", "VIEW") in the schema.
    std::vector<std::string> GetTableNames(const std::string& schema, const std::string& kind);
    // The databases of the server that are not templates, in the server's order.
    std::vector<std::string> GetDatabases();

protected:
    // The values of the column `field` of every row of the statement, in result order;
    // `params` are bound to $1, $2, ...
    std::vector<std::string> ColumnValues(const std::string& sql, const std::string& field,
                                          const std::vector<std::string>& params = {});
};
