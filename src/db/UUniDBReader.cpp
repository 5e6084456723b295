#include "db/UUniDBReader.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <libpq-fe.h>

#include <optional>
#include <string_view>

#include "db/UDBHelper.h"
#include "db/UDBObjectFactory.h"
#include "db/ULobUnloadSettings.h"
#include "db/UReadTransaction.h"
#include "db/UTableCatalogue.h"
#include "db/UUniConnection.h"
#include "platform/UExceptions.h"
#include "platform/UInterrupt.h"
#include "platform/ULog.h"
#include "platform/UStopSignal.h"

namespace {
// A line break before the closing parenthesis: a statement may end in a "--" comment. A
// final ORDER BY is left out: the server need not sort what it only counts.
std::string CountStatement(const std::string& statement) {
    return "select count(1) from (" + WithoutFinalOrderBy(statement) + "\n) a";
}

void LogCountError(const std::string& statement, const std::string& message) {
    TLog::Global().Debug("count query error: " + MaskSqlPasswords(CountStatement(statement)) +
                         "\r\n" + message);
}

// A stop or a signal: the run ends, the count with it.
bool EndsTheRun(const std::exception& error) {
    return dynamic_cast<const EStopped*>(&error) || dynamic_cast<const EInterrupted*>(&error);
}

// The server could not send a row: a value's text form, or the row's, is past the 1 GB it
// sends in one piece (a bytea's text is twice its bytes). The row's fault, not the statement's.
bool IsRowTooLargeToSend(const EDatabaseError& error) {
    return (error.SqlState() == "XX000" &&
            std::string_view(error.what()).starts_with("invalid memory alloc request size")) ||
           (error.SqlState() == "54000" &&
            error.Detail().starts_with("Cannot enlarge string buffer"));
}

// The server refused a write because the transaction is read-only.
bool IsReadOnlyRefusal(const std::exception& error) {
    const auto* database = dynamic_cast<const EDatabaseError*>(&error);
    return database && database->SqlState() == "25006";
}
}  // namespace

// A count on a connection of its own that reads the run's snapshot, so it runs alongside
// the export and still counts exactly the rows the export reads. The connection is kept
// from item to item.
class TUniDBReader::TBackgroundCount {
public:
    // False when the count cannot run this way (no second connection, snapshot refused).
    bool Start(const TUniConnection& main, const std::string& snapshot,
               const std::string& statement) {
        try {
            if (!Connection) Connection = main.OpenSibling();
            BeginInSnapshot(*Connection, snapshot);
            Statement = statement;
            const std::string sql = CountStatement(statement);
            LogStatement(sql);
            Connection->Send(sql, [&](pg_conn* conn) { return PQsendQuery(conn, sql.c_str()); });
            Pending = true;
            return true;
        } catch (const std::exception& e) {
            Connection.reset();
            if (EndsTheRun(e)) throw;
            TLog::Global().Debug(std::string("The count cannot run beside the export: ") +
                                 e.what());
            return false;
        }
    }

    bool Pending = false;

    // The rows once the count has ended (-1 when it failed); nothing while it runs and
    // `wait` is false. A stop or a signal while it waits propagates.
    std::optional<int64_t> Poll(bool wait) {
        if (!Pending) return std::nullopt;
        int64_t rows = -1;
        std::string error;
        try {
            pg_conn* conn = Connection->Handle();
            if (!wait && PQconsumeInput(conn) && PQisBusy(conn)) return std::nullopt;
            while (pg_result* result = Connection->NextResult()) {
                if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
                    rows = std::stoll(PQgetvalue(result, 0, 0));
                else if (PQresultStatus(result) != PGRES_TUPLES_OK)
                    error = PQresultErrorMessage(result);
                PQclear(result);
            }
            if (rows < 0 && error.empty()) error = PQerrorMessage(conn);
        } catch (const std::exception& e) {
            if (EndsTheRun(e)) {
                Cancel();
                throw;
            }
            // A count that cannot finish (its connection lost) leaves the total unknown.
            error = e.what();
        }
        if (rows < 0) LogCountError(Statement, error);
        End();
        return rows;
    }

    void Cancel() {
        if (!Pending) return;
        if (Connection->Connected()) {
            Connection->CancelStatement();
            Connection->DiscardResults();
        }
        End();
    }

private:
    void End() {
        Pending = false;
        try {
            Connection->ExecSQL("ROLLBACK");
        } catch (const std::exception&) {
            Connection.reset();  // opened again for the next count
        }
    }

    std::unique_ptr<TUniConnection> Connection;
    std::string Statement;
};

TUniDBReader::TUniDBReader() = default;

TUniDBReader::~TUniDBReader() {
    if (Counter) Counter->Cancel();
}

void TUniDBReader::SetConnection(TUniConnection* connection) {
    Query.reset();
    Counter.reset();
    Connection = connection;
    Query = std::make_unique<TUniQuery>(*connection);
    Script = std::make_unique<TUniScript>(*connection);
    Script->OnError = [this](const std::string& statement, const std::exception& error) {
        LogScriptError(statement, error);
    };
    Helper = TDBObjectFactory::CreateDBHelper(connection->ProviderName);
}

TUniConnection& TUniDBReader::RequireConnection() const {
    if (!Connection) throw EVellmarError("Query is nil");
    return *Connection;
}

void TUniDBReader::SetFetchRows(int32_t rows) {
    FetchRows = rows;
}

void TUniDBReader::LogScriptError(const std::string& statement, const std::exception& error) {
    std::string masked = MaskSqlPasswords(statement);
    TLog::Global().Debug("Script Error: " + masked + "\r\n" + error.what());
    TLog::GetLogger("cmdline").Error("Run sql error: " + masked + "\r\n" + ErrorLogText(error));
}

void TUniDBReader::Open() {
    TLog::Global().Debug("TUniDBReader.Open");
    LogStatement(Sql);
    TUniConnection& connection = RequireConnection();
    if (!OpenedSql.empty() && OpenedSql == Sql && Query->Rewind()) {
        RecordIndex = 1;
        return;
    }
    Query->Close();
    StopCount();
    std::string lower = StrUtil::ToLower(Sql);
    UniDirectionalFlag = lower.find("declare ") == std::string::npos;
    QueryRecCountFlag =
        lower.find(" pivot") == std::string::npos && lower.find(" unpivot") == std::string::npos;
    std::vector<std::string> statements = TUniScript::SplitStatements(Sql);
    HeldSql = statements.empty() ? std::string() : statements.back();
    OpenedSql = Sql;
    RecordCount = -1;
    for (size_t i = 0; i + 1 < statements.size(); ++i) Script->ExecuteStatement(statements[i]);
    TReadTransaction* run = connection.ReadTransaction();
    // A statement with side effects is never run a second time to count it.
    bool countable = statements.size() == 1 && IsPlainReadStatement(HeldSql) &&
                     (!run || run->Mode() == TReadTransaction::TMode::Snapshot);
    if (countable) StartCount(HeldSql);
    if (!HeldSql.empty()) {
        try {
            ExecuteHeld(HeldSql, ReadAheadWanted);
        } catch (const std::exception& error) {
            // A read-only snapshot refused a write hidden in a function: nothing was done,
            // so the statement runs once more in an ordinary transaction, uncounted.
            if (!IsReadOnlyRefusal(error) || !run || !run->Restartable() ||
                statements.size() != 1) {
                LogScriptError(HeldSql, error);
                StopCount();  // the rows will not come: neither may their count go on
                throw;
            }
            StopCount();
            RecordCount = -1;
            run->RestartOrdinary();
            try {
                ExecuteHeld(HeldSql, ReadAheadWanted);
            } catch (const std::exception& again) {
                LogScriptError(HeldSql, again);
                throw;
            }
        }
    }
    KeepFirstRows = 0;
    FillFieldNames();
    RecordIndex = 1;
}

void TUniDBReader::OpenFirst(int64_t rowCount) {
    TUniConnection& connection = RequireConnection();
    Query->Close();
    StopCount();
    OpenedSql.clear();
    RecordCount = -1;
    DescribeError.clear();
    if (SourceKind != "Query") {
        std::string sample = Helper->LimitRows(Sql, rowCount);
        TLog::Global().Debug("TUniDBReader.OpenFirst");
        LogStatement(sample);
        ExecuteHeld(sample, false);
        FillFieldNames();
        return;
    }
    TLog::Global().Debug("TUniDBReader.OpenFirst");
    LogStatement(Sql);
    std::vector<std::string> statements = TUniScript::SplitStatements(Sql);
    if (statements.empty()) return;
    if (SampleQueryRows && statements.size() == 1 && IsPlainReadStatement(statements.front()) &&
        OpenSampleRows(statements.front(), rowCount))
        return;
    // Described, never run: a query's sample must not do what the query does. The last
    // statement of a script may need the ones before it; it then describes as nothing.
    try {
        Query->SQL = statements.back();
        connection.InSavepoint("vellmar_describe", [this] { Query->Describe(); });
    } catch (const std::exception& error) {
        TLog::Global().Debug(std::string("The query cannot be described: ") + error.what());
        DescribeError = error.what();
        Query->Close();
    }
    FillFieldNames();
}

namespace {
// How long the first rows of a query's sample may take.
constexpr int kSampleMilliseconds = 3000;
}  // namespace

bool TUniDBReader::OpenSampleRows(const std::string& statement, int64_t rowCount) {
    // Wrapped, so the limit holds whatever the statement ends with (its own LIMIT, ORDER BY,
    // a comment); every row is read before the transaction ends, and stays in memory.
    std::string sample =
        Helper->LimitRows("select * from (\n" + statement + "\n) as vellmar_sample", rowCount);
    try {
        TUniConnection& connection = RequireConnection();
        connection.InRolledBackReadOnly([&] {
            // The window waits for the sample: a statement slow to give its first rows is
            // described instead (the setting ends with the transaction).
            connection.ExecSQL(
                fmt::format("SET LOCAL statement_timeout = {}", kSampleMilliseconds));
            Query->SQL = sample;
            Query->KeepFirstRows = static_cast<size_t>(rowCount) + 1;
            Query->ReadAhead = false;
            Query->Execute();
            while (!Query->Eof()) Query->Next();
            Query->Rewind();
        });
    } catch (const std::exception& error) {
        TLog::Global().Debug(std::string("The query's first rows cannot be read: ") + error.what());
        Query->Close();
        return false;
    }
    Values.assign(static_cast<size_t>(Query->FieldCount()), std::string());
    FillFieldNames();
    return true;
}

void TUniDBReader::ExecuteHeld(const std::string& statement, bool readAhead) {
    Query->SQL = statement;
    // The export's rows: nothing else uses the connection until they end or the item closes.
    Query->ReadAhead = readAhead;
    Query->KeepFirstRows = KeepFirstRows;
    try {
        Query->Execute();
    } catch (const EDatabaseError& error) {
        RaiseIfRowTooLarge(error, 1);
        throw;
    }
    Values.assign(static_cast<size_t>(Query->FieldCount()), std::string());
}

void TUniDBReader::RaiseIfRowTooLarge(const EDatabaseError& error, long long row) {
    if (!IsRowTooLargeToSend(error)) return;
    std::vector<std::string> columns;
    for (const TResultField& field : HeldColumns())
        if (IsBlobFieldType(field.DataType)) columns.push_back("\"" + field.Name + "\"");
    std::string where = fmt::format("Row {}", row);
    if (columns.size() == 1)
        where = "Column " + columns.front() + " of row " + std::to_string(row);
    else if (!columns.empty())
        where += fmt::format(" (columns {})", fmt::join(columns, ", "));
    throw ERowTooLarge(where +
                           " is too large for the server to send: a value or a row goes as "
                           "text of at most 1 GB, and a bytea's text is twice its bytes (" +
                           error.what() + ").",
                       error.SqlState(), error.Statement(), error.Detail(), error.Hint());
}

std::vector<TResultField> TUniDBReader::HeldColumns() {
    std::vector<TResultField> fields = Query->ResultFields();
    if (!fields.empty()) return fields;
    // The row failed before the columns were told: the statement is described instead, once
    // the transaction is usable again (a snapshot goes back to the item's start, which loses
    // nothing as nothing was written).
    try {
        TUniConnection& connection = RequireConnection();
        if (PQtransactionStatus(connection.Handle()) == PQTRANS_INERROR) {
            TReadTransaction* run = connection.ReadTransaction();
            if (!run || run->Mode() != TReadTransaction::TMode::Snapshot) return {};
            run->RecoverFromCancel();
        }
        TUniQuery describe(connection);
        describe.SQL = Query->SQL;
        connection.InSavepoint("vellmar_describe", [&] { describe.Describe(); });
        return describe.ResultFields();
    } catch (const std::exception& e) {
        if (EndsTheRun(e)) throw;
        TLog::Global().Debug(std::string("The columns cannot be described: ") + e.what());
        return {};
    }
}

void TUniDBReader::FillFieldNames() {
    // Those of the statement just run: a read that failed before its Close must not lend
    // its names to the next one.
    FieldNames.clear();
    for (int i = 0; i < Query->FieldCount(); ++i)
        FieldNames.push_back(Query->Fields(i).FieldName());
}

std::vector<TResultField> TUniDBReader::ResultFields() const {
    return Query ? Query->ResultFields() : std::vector<TResultField>();
}

void TUniDBReader::StartCount(const std::string& statement) {
    if (!QueryRecCountFlag || !Helper->CanCountRecords(RequireConnection(), statement)) return;
    if (TotalRule == TTotalRule::Estimated) {
        if (std::optional<int64_t> rows = EstimatedRows()) {
            RecordCount = *rows;
            return;
        }
    }
    // One connection only: reading the rows twice for a progress total is not worth it.
    if (!CountAside && TotalRule != TTotalRule::Exact) return;
    if (TReadTransaction* run = CountAside ? Connection->ReadTransaction() : nullptr) {
        const std::string& snapshot = run->SnapshotId();
        if (!snapshot.empty()) {
            if (!Counter) Counter = std::make_unique<TBackgroundCount>();
            if (Counter->Start(*Connection, snapshot, statement)) return;
        }
    }
    CountRecords();
}

std::optional<int64_t> TUniDBReader::EstimatedRows() {
    std::optional<int64_t> rows;
    if (KnownEstimate) {
        rows = *KnownEstimate;
    } else {
        try {
            rows = IntegerInSavepoint(RequireConnection(), "vellmar_estimate",
                                      std::string("select ") + kEstimatedRowsSql +
                                          " from pg_class c where c.oid = to_regclass($1)",
                                      {Helper->QualifiedName(Schema, TableName)});
        } catch (const std::exception& e) {
            if (EndsTheRun(e)) throw;
            TLog::Global().Debug(std::string("The rows cannot be estimated: ") + e.what());
            return std::nullopt;
        }
    }
    if (rows)
        TLog::Global().Debug(fmt::format("About {} rows in {}, by the catalogue.", *rows,
                                         Helper->QualifiedName(Schema, TableName)));
    return rows;
}

void TUniDBReader::CountRecords() {
    const std::string& statement = HeldSql.empty() ? Sql : HeldSql;
    try {
        RecordCount = CountRows(statement);
    } catch (const std::exception& error) {
        LogCountError(statement, error.what());
        RecordCount = -1;
    }
}

int64_t TUniDBReader::CountRows(const std::string& statement) {
    TUniConnection& connection = RequireConnection();
    int64_t rows = -1;
    connection.InSavepoint("vellmar_count", [&] {
        TUniQuery count(connection);
        count.SQL = CountStatement(statement);
        count.Open();
        rows = std::stoll(count.Fields(0).AsString());
    });
    return rows;
}

void TUniDBReader::PollCount(bool wait) {
    if (!Counter) return;
    if (std::optional<int64_t> rows = Counter->Poll(wait)) RecordCount = *rows;
}

void TUniDBReader::StopCount() {
    if (Counter) Counter->Cancel();
}

int64_t TUniDBReader::GetTotalRows() {
    PollCount(false);
    return RecordCount;
}

int64_t TUniDBReader::WaitTotalRows() {
    PollCount(true);
    return RecordCount;
}

void TUniDBReader::Close() {
    FieldNames.clear();
    if (Query) Query->Close();
    StopCount();
    OpenedSql.clear();
    RecordCount = 0;
}

void TUniDBReader::GotoIndex(int64_t index) {
    TLog::Global().Debug(
        fmt::format("TUniDBReader.GotoIndex, param index: {}, self index: {}, RecNo: {}", index,
                    RecordIndex, Query ? Query->RecNo() : 0));
    if (index == 1 && RecordIndex != 1) {
        if (!Query) throw EVellmarError("Query is nil");
        if (!Query->Active()) throw EVellmarError("Query is not active");
        if (Query->Eof()) throw EVellmarError("Query is end");
    }
    while (RecordIndex < index) Next();
}

bool TUniDBReader::HasNext() {
    return Query && Query->Active() && !Query->Eof();
}

void TUniDBReader::Next() {
    ++RecordIndex;
    if (!Query) return;
    const long long row = Query->RecNo() + 1;
    try {
        Query->Next();
    } catch (const EDatabaseError& error) {
        RaiseIfRowTooLarge(error, row);
        throw;
    }
}

std::string TUniDBReader::GetFieldName(int32_t index) {
    return Query->Fields(index).FieldName();
}

std::string_view TUniDBReader::GetValue(int32_t index) {
    return Query->Fields(index).Text(Values.at(static_cast<size_t>(index)));
}

std::string_view TUniDBReader::FilteredValue(int32_t index) {
    const TUniField& field = Query->Fields(index);
    // A NULL value has no content: it stays NULL and no file is written.
    if (!LobOptions || field.IsNull() || !UnloadsFieldType(*LobOptions, field.DataType()))
        return GetValue(index);
    std::string& text = Values.at(static_cast<size_t>(index));
    text = UnloadLobValue(*LobOptions, RecordIndex, field.FieldName(), field.AsBytes());
    return text;
}

bool TUniDBReader::IsNull(int32_t index) {
    return Query->Fields(index).IsNull();
}
