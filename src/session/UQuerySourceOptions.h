#pragma once
// The source options of one SQL query: the item is called "Data", the structure comes
// from the query's result.
#include <memory>
#include <string>

#include "session/USourceDB.h"
#include "session/USourceOptions.h"
#include "writers/ULobConvertOptions.h"

class TDBReader;
class TDBTableStruct;

class TQuerySourceOptions : public TSourceOptions, public TSourceDBUser {
public:
    TQuerySourceOptions();
    ~TQuerySourceOptions() override;

    void SetSourceDB(const TSourceDB& db) override { SourceDB = db; }

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    // The base text, then the field-type list of the structure.
    std::string Describe() override;

    std::unique_ptr<TTableStruct> CreateTableStruct() override;
    std::unique_ptr<TDataReader> CreateReader() override;
    // The query trimmed, without one final ";".
    void ConfigReader() override;
    void RefreshTableStruct() override;
    // The query, cut to 80 characters and " ..." from 85 characters on.
    std::string SourceDescription() override;
    std::string ColumnOwner() override { return "the query's result"; }

    TSourceQueryOptions& QueryOptions() { return QueryModel; }
    // The large-object unload the reader follows.
    TBlobUnloadOptions& LobOptions() { return LobModel; }
    // The statement the reader runs.
    std::string ReaderSql() const;

private:
    TSourceDB SourceDB;
    TSourceQueryOptions QueryModel;
    TBlobUnloadOptions LobModel;
};
