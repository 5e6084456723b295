#pragma once
// The database reader: the row source of every export, over a table's select statement or
// the user's own query. This base holds what the source options set and the answers that
// need no connection; TUniDBReader does the reading.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/UFieldTypes.h"
#include "engine/UDataReader.h"

class TLobUnloadSettings;

class TDBReader : public TDataReader {
public:
    // "Table" or "Query".
    std::string SourceKind;
    // The large-object unload FilteredValue follows (db/ULobUnloadSettings.h); null when
    // the item has no large-object options. Not owned.
    const TLobUnloadSettings* LobOptions = nullptr;
    std::string Sql;
    std::string Schema;
    std::string TableName;
    // How the progress total is known:
    // - Counted: counted beside the rows, where a second connection may be used (see
    //   TDBConvertObjectFactory::CountAside), else left unknown rather than read twice;
    // - Estimated: the statement reads the whole table Schema.TableName, so the catalogue's
    //   estimate serves (the server's statistics), else as Counted;
    // - Exact: counted, beside the rows or before them (a row range needs it).
    enum class TTotalRule { Counted, Estimated, Exact };
    TTotalRule TotalRule = TTotalRule::Counted;
    // The catalogue's estimate for Estimated when the run read it beforehand (see
    // TTableCatalogue), empty inside when the catalogue has none; unset: asked of the server.
    std::optional<std::optional<int64_t>> KnownEstimate;
    // Rows of the next execution kept in memory, so that a later Open of the same statement
    // starts again at its first row instead of running the statement twice (the sample of
    // a query is read this way). Reset by every Open.
    size_t KeepFirstRows = 0;
    // Why the last sample open of a query could not describe it; empty when it could.
    std::string DescribeError;
    // Whether the sample open of a lone query that only reads takes its first rows too (in
    // a read-only transaction rolled back afterwards); otherwise a query is only described.
    bool SampleQueryRows = false;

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
