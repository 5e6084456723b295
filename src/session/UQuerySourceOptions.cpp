/*
 * Turns the text of one SQL query into what a conversion needs of its source: a reader, a column
 * structure, a read transaction and the texts shown in logs. ReaderSql cleans the text, and the
 * reader, the transaction mode and the structure all work from its result, so they judge the same
 * statement. SetSourceDB has to come before CreateReader and BeginReadTransaction, which throw
 * without a database.
 */
#include "session/UQuerySourceOptions.h"

#include "db/UDBConvertObjectFactory.h"
#include "db/UDBObjectFactory.h"
#include "db/UDBReader.h"
#include "db/UDBTableStruct.h"
#include "db/UReadTransaction.h"
#include "db/UUniConnection.h"
#include "platform/UExceptions.h"
#include "platform/UStrUtil.h"

TQuerySourceOptions::TQuerySourceOptions() {
    ItemNameValue = "Data";
    ItemCaption = "Data";
}

TQuerySourceOptions::~TQuerySourceOptions() = default;

void TQuerySourceOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    TSourceOptions::SaveToFile(file, section);
    QueryModel.SaveToFile(file, section);
    LobModel.SaveToFile(file, section);
}

void TQuerySourceOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    TSourceOptions::LoadFromFile(file, section);
    QueryModel.LoadFromFile(file, section);
    LobModel.LoadFromFile(file, section);
}

bool TQuerySourceOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    // The null test of o stands first because the comparisons after it dereference it.
    return o && QueryModel.Equals(o->QueryModel) && LobModel.Equals(o->LobModel) &&
           TSourceOptions::Equals(other);
}

std::string TQuerySourceOptions::Describe() {
    return TSourceOptions::Describe() + "\r\nSource Field Delphi Type:\r\n" +
           JoinLines(TableStruct().FieldTypeLines());
}

std::unique_ptr<TTableStruct> TQuerySourceOptions::CreateTableStruct() {
    auto structure = std::make_unique<TDBTableStruct>();
    structure->SetFactory(SourceDB.DBFactory);
    return structure;
}

std::unique_ptr<TDataReader> TQuerySourceOptions::CreateReader() {
    if (!SourceDB.ConvertFactory)
        throw EVellmarError("TQuerySourceOptions: there is no source database");
    std::unique_ptr<TDBReader> reader = SourceDB.ConvertFactory->NewReader();
    // The reader gets a pointer into this object, not a copy, so these options must outlive its
    // use of them.
    reader->LobOptions = &LobModel;
    return reader;
}

std::string TQuerySourceOptions::ReaderSql() const {
    std::string sql = StrUtil::Trim(QueryModel.Sql);
    // One semicolon goes and no second trim follows: "select 1;;" becomes "select 1;". The empty
    // test guards back().
    if (!sql.empty() && sql.back() == ';') sql.pop_back();
    return sql;
}

TSourceOrigin TQuerySourceOptions::SourceOrigin() {
    return OriginOn(SourceDB.DBFactory, MaskSqlPasswords(ReaderSql()));
}

std::string TQuerySourceOptions::DescribeFailure() {
    const std::string& error = QueryReader().DescribeError;
    return TUniScript::SplitStatements(ReaderSql()).size() == 1 ? error : std::string();
}

TDBReader& TQuerySourceOptions::QueryReader() {
    // The cast is unchecked; it holds because CreateReader builds a TDBReader. An override that
    // returns another kind of reader must replace this too.
    return static_cast<TDBReader&>(Reader());
}

// Hands over the values of the moment: after a change of the query or of ReadsSampleRows it has to
// run again before the reader opens.
void TQuerySourceOptions::ConfigReader() {
    TDBReader& reader = QueryReader();
    reader.SourceKind = "Query";
    reader.Sql = ReaderSql();
    reader.SampleQueryRows = ReadsSampleRows;
}

std::unique_ptr<TReadTransaction> TQuerySourceOptions::BeginReadTransaction(
    int32_t items, const std::function<void()>& firstReads) {
    if (!SourceDB.DBFactory)
        throw EVellmarError("TQuerySourceOptions: there is no source database");
    auto mode = IsPlainReadStatement(ReaderSql()) ? TReadTransaction::TMode::Snapshot
                                                  : TReadTransaction::TMode::Ordinary;
    return std::make_unique<TReadTransaction>(SourceDB.DBFactory->GetConnection(), mode, items == 1,
                                              firstReads);
}

void TQuerySourceOptions::ReadConvertSample() {
    // The statement and the number of rows to keep must both be set before Open, which runs the
    // query.
    ConfigReader();
    TDBReader& reader = QueryReader();
    reader.KeepFirstRows = kSampleRowCount + 1;
    reader.Open();
    ReadSample(reader);
}

void TQuerySourceOptions::RefreshTableStruct() {
    auto& structure = static_cast<TDBTableStruct&>(TableStruct());
    structure.Clear();
    // Set again because SetSourceDB may have replaced the database since the structure was
    // created.
    structure.SetFactory(SourceDB.DBFactory);
    std::vector<TResultField> fields = QueryReader().ResultFields();
    std::vector<std::string> statements = TUniScript::SplitStatements(ReaderSql());
    // Without result fields the last statement alone is described: of a script of three, the
    // third. An empty query has none, so the structure gets the empty field list.
    if (fields.empty() && !statements.empty())
        structure.FetchFieldNamesAndTypes(statements.back());
    else
        structure.SetResultFields(fields);
    // The writer gets the chosen columns only, as the reader gives them.
    if (!ColumnNamesValue.empty()) structure.FieldNames = SelectedColumnNames();
}

std::string TQuerySourceOptions::SampleNote() {
    std::string sql = ReaderSql();
    if (!ReadsSampleRows || sql.empty() || IsPlainReadStatement(sql)) return {};
    return "The statement may change data, so it is not run before the export: only its "
           "columns are shown.";
}

// Shown in logs and reports, so masked before it is cut: a cut constant would hide the
// end of a password from the masking.
std::string TQuerySourceOptions::SourceDescription() {
    std::string sql = MaskSqlPasswords(QueryModel.Sql);
    // Lengths are UTF-16 units of the masked text: 84 are shown whole, while 85 become 80 plus the
    // four of " ...", so a cut text is no longer than the longest whole one.
    if (StrUtil::Utf16Length(sql) < 85) return sql;
    return StrUtil::Utf16Left(sql, 80) + " ...";
}
