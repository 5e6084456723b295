#pragma once
// The database catalogue: what databases, schemas, tables, views and columns the server
// holds, with declared types, null rules, defaults, keys and indexes. Nothing is cached:
// every call asks the server again. Every returned list and TTableInfo belongs to the caller.
#include <memory>
#include <string>
#include <vector>

#include "db/UTableInfo.h"
#include "engine/UTableStruct.h"
#include "platform/UObject.h"

class TDBHelper;
class TTableCatalogue;
class TUniConnection;

class TDBDictionary : public TObject {
public:
    TDBDictionary();
    ~TDBDictionary() override;

    // Schema chosen in the object tree; empty until the tree sets it.
    std::string CurrentSchema;
    // Table selected in the object tree.
    std::string CurrentTable;

    // Keeps the connection (not owned) and creates the dialect helper of its provider.
    void SetConnection(TUniConnection* connection);
    TUniConnection& Connection() const;
    TDBHelper& Helper() const;

    // Index name = type and index name = columns joined by ",", through the pack's metadata.
    virtual void FillIndexes(const std::string& schema, const std::string& table, TTableInfo& info);
    virtual void FillTableInfoExtra(const std::string& schema, const std::string& table,
                                    TTableInfo& info);
    virtual std::string GetDisplayName() = 0;
    virtual std::vector<std::string> GetSchemas() = 0;
    virtual std::string GetDefaultSchema() = 0;
    virtual std::vector<std::string> GetTables(const std::string& schema) = 0;
    virtual std::vector<std::string> GetViews(const std::string& schema) = 0;
    // Column name = type text, in column order.
    virtual TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) = 0;
    // What a run of these tables of the schema needs of the catalogue (see TTableCatalogue),
    // read for all of them at once; null where the kind has no such read. Raises
    // EDatabaseError when the server refuses it, which leaves a transaction it ran in
    // aborted: it is read first in one (see TReadTransaction).
    virtual std::shared_ptr<const TTableCatalogue> ReadTableCatalogue(
        const std::string& /*schema*/, const std::vector<std::string>& /*tables*/) {
        return nullptr;
    }
    virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema,
                                                     const std::string& table) = 0;
    // The column of every one-column unique index, in index order.
    virtual std::vector<std::string> GetUniqueColumns(const std::string& schema,
                                                      const std::string& table);
    // The columns of the table's primary key in key order; empty for none (a view, a table
    // without a key, a kind whose catalogue does not say).
    virtual std::vector<std::string> GetPrimaryKeyColumns(const std::string& schema,
                                                          const std::string& table);
    virtual std::string GetDropTableSql(const std::string& schema, const std::string& table);

    std::string GetProviderName() const;
    // False for the kinds without schemas (Access, SQLite, DBF).
    bool SupportsSchemas() const;
    std::string GetDatabaseName() const;
    std::string GetSelectSql(const std::string& schema, const std::string& table) const;
    std::string GetQualifiedName(const std::string& schema, const std::string& table) const;

private:
    TUniConnection* connection_ = nullptr;
    std::unique_ptr<TDBHelper> helper_;
};
