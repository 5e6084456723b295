#pragma once
// The source options of a table or view of the source database: the select statement of
// the chosen columns, the structure from the catalogue, and the columns of sessions saved
// by earlier versions.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "db/UFieldTypes.h"
#include "db/UTableCatalogue.h"
#include "session/USourceOptions.h"
#include "session/USourceSchemaOptions.h"
#include "writers/ULobConvertOptions.h"

class TDBReader;
class TDBTableStruct;

class TTableSourceOptions : public TSourceOptions, public TSourceDBUser {
public:
    TTableSourceOptions();
    ~TTableSourceOptions() override;

    // Also starts the schema with the catalogue's current one.
    void SetSourceDB(const TSourceDB& db) override;

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    void LoadColumnFreeKeys(const TIniFile& file, const std::string& section) override;
    // The base text, then the field-type and database-type lists of the structure.
    std::string Describe() override;

    std::unique_ptr<TTableStruct> CreateTableStruct() override;
    // The column subset is made by the statement: always the reader itself.
    TDataReader* DataReader() override { return &Reader(); }
    std::unique_ptr<TDataReader> CreateReader() override;
    void ConfigReader() override;
    void ConfigSampleReader() override;
    void RefreshTableStruct() override;
    // The declared types and row estimates of the choice's tables (a schema's), in one read
    // of the catalogue; after an error each table asks for its own.
    void ReadItemsCatalogue(TSourceSetChoiceOptions& choice) override;
    void ShareItemsCatalogue(const TSourceOptions& from) override;
    void ForgetItemsCatalogue() override { Catalogue.reset(); }
    // Every table of the run is read in one snapshot.
    std::unique_ptr<TReadTransaction> BeginReadTransaction(
        int32_t items, const std::function<void()>& firstReads) override;
    // The columns of an earlier version's session while those are in use.
    std::vector<std::string> SelectedColumnNames() override;
    // The table's primary key from the catalogue.
    std::vector<std::string> KeyColumns() override;
    // "DB: " + connection name + ", Table: " + [schema "."] table.
    std::string SourceDescription() override;
    // The table as "schema.table".
    TSourceOrigin SourceOrigin() override;
    // "table \"schema.table\"".
    std::string ColumnOwner() override;
    std::string ItemName() override;
    void SetItemName(const std::string& name) override { SetTable(name); }
    // "select " + the quoted chosen columns + " from " + the qualified table name; for a
    // row range, ordered by the primary key's columns (when the table has one) and limited
    // to the range's last row.
    virtual std::string BuildSelect();

    // A range of the table's blocks, First up to End (-1: the table's end), which the statement
    // reads by the rows' physical places (ctid); none: every row. Not saved.
    struct TBlockRange {
        int64_t First = 0;
        int64_t End = -1;
    };
    void SetBlockRange(const std::optional<TBlockRange>& range) { BlockRangeValue = range; }
    // The number of blocks of the table when the run may read it in block ranges: a plain
    // table whose rows are all its own (no inheritance children), read whole without
    // large-object files, of at least `minBytes` on disk; its transaction then holds the
    // table's share lock. Nothing otherwise.
    std::optional<int64_t> SplittableBlocks(int64_t minBytes);

    void SetSchema(const std::string& schema);
    void SetTable(const std::string& table);
    TSourceSchemaOptions& SchemaOptions() { return SchemaModel; }
    TSourceTableOptions& TableOptions() { return TableModel; }
    // The large-object unload the reader follows.
    TBlobUnloadOptions& LobOptions() { return LobModel; }

    // The key "ExactCount": the progress total of a whole table is counted by reading it a
    // second time instead of taken from the catalogue's estimate.
    bool ExactCount = false;

private:
    // The large-object options. The tables of a many-item session share the folder root and
    // each starts its rows at 1, so each table's files go into a folder of its own there.
    class TTableLobOptions : public TBlobUnloadOptions {
    public:
        explicit TTableLobOptions(const TTableSourceOptions& source) : Source(source) {}
        std::string UnloadItemFolder() const override;

    private:
        const TTableSourceOptions& Source;
    };

    // Keeps the columns of the sample's statement, which reads every column of the table.
    void SampleOpened(TDataReader& reader) override;
    // What the catalogue read at once holds of the current table; null when nothing.
    const TTableCatalogue::TEntry* KnownOfTable();

    TDBReader& TableReader();
    TDBTableStruct& DBTableStruct();
    // The reader set to read the table with this statement.
    void ConfigTableReader(const std::string& sql);
    std::string QualifiedTableName();

    TSourceDB SourceDB;
    TSourceSchemaOptions SchemaModel;
    TSourceTableOptions TableModel;
    TTableLobOptions LobModel{*this};
    // Sessions of earlier versions name their columns in SelectedFields or UnloadFields.
    std::optional<TBlockRange> BlockRangeValue;
    std::shared_ptr<const TTableCatalogue> Catalogue;
    // The columns of the latest sample and the table it read; taken by the next
    // RefreshTableStruct of that table, so no description follows the sample.
    std::vector<TResultField> SampleFields;
    std::string SampleFieldsOf;
    bool OldList = false;
    std::vector<std::string> OldFieldNames;
};

// Names of the old keys SelectedFields and UnloadFields: split at ",", each without its
// surrounding double quotes.
std::vector<std::string> ParseOldFieldList(const std::string& value);

// Makes the database source option classes (table, query, schema choice) creatable by
// name (idempotent).
void RegisterDBSourceOptions();
