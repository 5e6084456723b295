#include "db/UUniDBReader.h"

#include <fmt/format.h>

#include "db/UDBHelper.h"
#include "db/UDBObjectFactory.h"
#include "db/ULobUnloadSettings.h"
#include "db/UUniConnection.h"
#include "platform/UExceptions.h"
#include "platform/ULog.h"

namespace {
std::string CountStatement(const std::string& statement) {
    return "select count(1) from (" + statement + ") a";
}
}  // namespace

TUniDBReader::TUniDBReader() = default;
TUniDBReader::~TUniDBReader() = default;

void TUniDBReader::SetConnection(TUniConnection* connection) {
    Query.reset();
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
    RequireConnection();
    Query->Close();
    std::string lower = StrUtil::ToLower(Sql);
    UniDirectionalFlag = lower.find("declare ") == std::string::npos;
    QueryRecCountFlag =
        lower.find(" pivot") == std::string::npos && lower.find(" unpivot") == std::string::npos;
    std::vector<std::string> statements = TUniScript::SplitStatements(Sql);
    HeldSql = statements.empty() ? std::string() : statements.back();
    for (size_t i = 0; i + 1 < statements.size(); ++i) Script->ExecuteStatement(statements[i]);
    CountRecords();
    if (!HeldSql.empty()) {
        try {
            ExecuteHeld(HeldSql);
        } catch (const std::exception& error) {
            LogScriptError(HeldSql, error);
            throw;
        }
    }
    FillFieldNames();
    RecordIndex = 1;
}

void TUniDBReader::OpenFirst(int64_t rowCount) {
    if (SourceKind != "Query") {
        Open();
        return;
    }
    RequireConnection();
    Sql = Helper->LimitRows(Sql, rowCount);
    TLog::Global().Debug("TUniDBReader.OpenFirst");
    LogStatement(Sql);
    Query->Close();
    UniDirectionalFlag = true;
    HeldSql = Sql;
    CountRecords();
    try {
        ExecuteHeld(Sql);
    } catch (const std::exception&) {
        // A sample is only a preview: a bad statement gives an empty one.
        Query->Close();
    }
    FillFieldNames();
}

void TUniDBReader::ExecuteHeld(const std::string& statement) {
    Query->SQL = statement;
    Query->Execute();
    Values.assign(static_cast<size_t>(Query->FieldCount()), std::string());
}

void TUniDBReader::FillFieldNames() {
    if (!FieldNames.empty()) return;
    for (int i = 0; i < Query->FieldCount(); ++i)
        FieldNames.push_back(Query->Fields(i).FieldName());
}

void TUniDBReader::CountRecords() {
    if (QueryRecCountFlag && Helper->CanCountRecords(RequireConnection(), Sql)) {
        try {
            RecordCount = CountRows(HeldSql);
            return;
        } catch (const std::exception&) {
            // The statement's own count failed; count by query below.
        }
    }
    try {
        RecordCount = CountRows(Sql);
    } catch (const std::exception& error) {
        TLog::Global().Debug("count query error: " + MaskSqlPasswords(CountStatement(Sql)) +
                             "\r\n" + error.what());
        RecordCount = -1;
    }
}

int64_t TUniDBReader::CountRows(const std::string& statement) {
    TUniConnection& connection = RequireConnection();
    bool savepoint = connection.InTransaction();
    if (savepoint) connection.ExecSQL("SAVEPOINT vellmar_count");
    try {
        TUniQuery count(connection);
        count.SQL = CountStatement(statement);
        count.Open();
        int64_t rows = std::stoll(count.Fields(0).AsString());
        count.Close();
        if (savepoint) connection.ExecSQL("RELEASE SAVEPOINT vellmar_count");
        return rows;
    } catch (...) {
        if (savepoint) {
            connection.ExecSQL("ROLLBACK TO SAVEPOINT vellmar_count");
            connection.ExecSQL("RELEASE SAVEPOINT vellmar_count");
        }
        throw;
    }
}

void TUniDBReader::Close() {
    FieldNames.clear();
    if (Query) Query->Close();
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
    if (Query) Query->Next();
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
