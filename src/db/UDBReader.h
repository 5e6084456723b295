#pragma once
// The database reader: the row source of every export, over a table's select statement or
// the user's own query. This base holds what the source options set and the answers that
// need no connection; TUniDBReader does the reading.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/UDataReader.h"
#include "engine/UFieldType.h"

// The large-object unload settings a reader follows (the large-object options provide
// them): with UnloadToSeparateFile, each large-object value goes into a file of its own
// and the reader hands on the file's path.
class TLobUnloadSettings {
public:
    virtual ~TLobUnloadSettings() = default;
    virtual bool UnloadToSeparateFile() const = 0;
    virtual std::string UnloadFolderRoot() const = 0;
    virtual int32_t UnloadFolderFileCount() const = 0;
};

// The file a large-object value of row `recordIndex` and column `fieldName` goes to:
// root/FFFFFFFF/NNNNNNNN.field.blob, where F is the row divided by the files per folder
// and N the row, both as eight digits. Path separators in the column name become "_", so
// a column name never leads out of the folder. A files-per-folder count of 0 raises
// "Division by zero".
std::string LobFileName(const std::string& root, int32_t filesPerFolder, int64_t recordIndex,
                        const std::string& fieldName);

// A column of a result: its name and field kind.
struct TResultField {
    std::string Name;
    TFieldType DataType;
};

class TDBReader : public TDataReader {
public:
    // "Table" or "Query".
    std::string SourceKind;
    // Null when the item has no large-object options; not owned.
    const TLobUnloadSettings* LobOptions = nullptr;
    std::string Sql;
    std::string Schema;
    std::string TableName;
    // Rows of the next execution kept in memory, so that a later Open of the same statement
    // starts again at its first row instead of running the statement twice (the sample of
    // a query is read this way). Reset by every Open.
    size_t KeepFirstRows = 0;

    int64_t GetTotalRows() override { return RecordCount; }
    int32_t GetColumnCount() override { return static_cast<int32_t>(FieldNames.size()); }
    // "From Query: " + Sql, or "From Table: " + [Schema + "."] + TableName.
    std::string GetDesc() override;
    // Documents/Vellmar/<table name in lower case>_bad.csv; the folder is created when missing.
    std::string GetBadFileName() override;
    // Rows fetched per round trip.
    virtual void SetFetchRows(int32_t rows) = 0;
    virtual int32_t GetFetchRows() = 0;
    // The columns of the open or described result.
    virtual std::vector<TResultField> ResultFields() const = 0;

    const std::vector<std::string>& GetFieldNames() const { return FieldNames; }

protected:
    // Total rows; -1 when counting failed; 0 when closed.
    int64_t RecordCount = 0;
    std::vector<std::string> FieldNames;
};
