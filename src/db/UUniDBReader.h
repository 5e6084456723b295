#pragma once
// The database reader over a PostgreSQL connection. The statement (one or several, run in
// order) is sent as it is and runs once; the rows of the last one stream forward one at a
// time, so memory stays flat whatever the size of the result. A statement that only reads
// is counted for the progress display: inside the run's snapshot on a second connection,
// alongside the rows, or before them on this one.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/UDBReader.h"
#include "db/UUniConnection.h"

// The server could not send a row of the statement for its size; the message names the row
// and the column. A fault of that row's data, not of the statement or the session.
class ERowTooLarge : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

class TDBHelper;
class TUniConnection;
class TUniQuery;
class TUniScript;

class TUniDBReader : public TDBReader {
public:
    static constexpr int32_t kDefaultFetchRows = 50;

    TUniDBReader();
    ~TUniDBReader() override;

    // Runs the statement, unless the execution already open for the same statement can
    // still go back to its first row (KeepFirstRows): then that one serves the rows.
    void Open() override;
    void Close() override;
    // A sample without side effects: a table's statement limited to `rowCount` rows; a
    // query is described (its columns), and with SampleQueryRows a lone query that only
    // reads gives up to `rowCount` rows, read in a rolled-back read-only transaction within
    // a few seconds. A
    // query that cannot be described leaves the reader empty.
    void OpenFirst(int64_t rowCount) override;
    void GotoIndex(int64_t index) override;
    bool HasNext() override;
    void Next() override;
    std::string GetFieldName(int32_t index) override;
    std::string_view GetValue(int32_t index) override;
    // A large-object value goes into a file of its own when LobOptions asks for it; the
    // value is then the file's path.
    std::string_view FilteredValue(int32_t index) override;
    bool IsNull(int32_t index) override;
    // The count so far: -1 while it runs, when it failed or when the statement is not
    // counted.
    int64_t GetTotalRows() override;
    int64_t WaitTotalRows() override;
    std::vector<TResultField> ResultFields() const override;
    void SetFetchRows(int32_t rows) override;
    int32_t GetFetchRows() override { return FetchRows; }
    // The export's rows then come through TUniQuery::ReadAhead; the sample, the counts and
    // the catalogue never do.
    void SetReadAhead(bool readAhead) override { ReadAheadWanted = readAhead; }

    // RecordCount := the total rows of the statement, counted now on this connection, or
    // -1 when it cannot be counted.
    void CountRecords();
    // Whether a count may run on a second connection beside the rows (else only an exact
    // total is counted, before the rows, on this one).
    bool CountAside = true;
    // Binds the reader to the connection (not owned) and creates the provider's helper.
    void SetConnection(TUniConnection* connection);

    // Whether the result is read forward only (off for a statement declaring a cursor).
    bool UniDirectional() const { return UniDirectionalFlag; }
    // Whether the statement is counted at all (off for pivot statements).
    bool QueryRecCount() const { return QueryRecCountFlag; }

private:
    class TBackgroundCount;

    TUniConnection& RequireConnection() const;
    // Counts a statement that only reads: in the background when the run has a snapshot to
    // share, else now.
    void StartCount(const std::string& statement);
    // The catalogue's estimate of the rows of Schema.TableName (KnownEstimate, else asked
    // now); nothing when it has none.
    std::optional<int64_t> EstimatedRows();
    // select count(1) over the statement, within a savepoint (see InSavepoint).
    int64_t CountRows(const std::string& statement);
    void PollCount(bool wait);
    void StopCount();
    // The first `rowCount` rows of a query that only reads, held in memory; false when the
    // server refused them or took more than a few seconds (the query is then described).
    bool OpenSampleRows(const std::string& statement, int64_t rowCount);
    // Runs the statement on the query, keeping its rows open; `readAhead` as
    // TUniQuery::ReadAhead.
    void ExecuteHeld(const std::string& statement, bool readAhead);
    // When the server could not send row `row` of the query for its size: raises
    // ERowTooLarge, naming the row and the bytea column (or columns) that hold it.
    void RaiseIfRowTooLarge(const EDatabaseError& error, long long row);
    // The columns of the statement on the query, described when its rows never told them;
    // empty when they cannot be known.
    std::vector<TResultField> HeldColumns();
    // The column names of the statement on the query.
    void FillFieldNames();
    void LogScriptError(const std::string& statement, const std::exception& error);

    TUniConnection* Connection = nullptr;
    std::unique_ptr<TUniQuery> Query;
    std::unique_ptr<TUniScript> Script;
    std::unique_ptr<TDBHelper> Helper;
    std::unique_ptr<TBackgroundCount> Counter;
    // The statement whose rows the query holds (the last of the script), and the whole text
    // it was opened for.
    std::string HeldSql;
    std::string OpenedSql;
    // Rows stream one at a time (the connection's single-row mode), so no fetch block is
    // held in memory; the configured value is kept and reported, and survives Open.
    int32_t FetchRows = kDefaultFetchRows;
    bool ReadAheadWanted = false;
    bool UniDirectionalFlag = true;
    bool QueryRecCountFlag = true;
    // Per column, room for a value that must be rendered (or named) rather than shown as
    // the server sends it; reused from row to row.
    std::vector<std::string> Values;
};
