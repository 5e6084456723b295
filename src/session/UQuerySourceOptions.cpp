#include "session/UQuerySourceOptions.h"

#include "db/UDBConvertObjectFactory.h"
#include "db/UDBReader.h"
#include "db/UDBTableStruct.h"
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
    reader->LobOptions = &LobModel;
    return reader;
}

std::string TQuerySourceOptions::ReaderSql() const {
    std::string sql = StrUtil::Trim(QueryModel.Sql);
    if (!sql.empty() && sql.back() == ';') sql.pop_back();
    return sql;
}

void TQuerySourceOptions::ConfigReader() {
    auto& reader = static_cast<TDBReader&>(Reader());
    reader.SourceKind = "Query";
    reader.Sql = ReaderSql();
}

void TQuerySourceOptions::RefreshTableStruct() {
    auto& structure = static_cast<TDBTableStruct&>(TableStruct());
    structure.Clear();
    structure.SetFactory(SourceDB.DBFactory);
    structure.FetchFieldNamesAndTypes(ReaderSql());
    // The writer gets the chosen columns only, as the reader gives them.
    if (!ColumnNamesValue.empty()) structure.FieldNames = SelectedColumnNames();
}

std::string TQuerySourceOptions::SourceDescription() {
    const std::string& sql = QueryModel.Sql;
    if (StrUtil::Utf16Length(sql) < 85) return sql;
    return StrUtil::Utf16Left(sql, 80) + " ...";
}
