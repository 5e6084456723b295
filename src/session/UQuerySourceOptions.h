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

    // Whether the sample holds the first rows of a query that only reads (the wizard's), not
    // only its columns (unattended runs, which read the rows once, in the export).
    bool ReadsSampleRows = false;

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    // The base text, then the field-type list of the structure.
    std::string Describe() override;

    std::unique_ptr<TTableStruct> CreateTableStruct() override;
    std::unique_ptr<TDataReader> CreateReader() override;
    // The query trimmed, without one final ";".
    void ConfigReader() override;
    // The columns of the export's own result when it is open, else of the query described.
    void RefreshTableStruct() override;
    // A query that only reads runs in the run's snapshot; any other in an ordinary
    // transaction, committed when its export succeeds.
    std::unique_ptr<TReadTransaction> BeginReadTransaction(
        int32_t items, const std::function<void()>& firstReads) override;
    // The query, cut to 80 characters and " ..." from 85 characters on.
    std::string SourceDescription() override;
    // The statement the reader runs, its passwords masked.
    TSourceOrigin SourceOrigin() override;
    std::string ColumnOwner() override { return "the query's result"; }
    // With ReadsSampleRows: for a statement that may change data, that it is not run before the
    // export.
    std::string SampleNote() override;

    TSourceQueryOptions& QueryOptions() { return QueryModel; }
    // The large-object unload the reader follows.
    TBlobUnloadOptions& LobOptions() { return LobModel; }
    // The statement the reader runs.
    std::string ReaderSql() const;
    // Why the sample could not describe a lone statement (which would then fail the run the
    // same way); empty when it could, and for a script, whose last statement may need the
    // ones before it.
    std::string DescribeFailure();

protected:
    // Runs the query, the one time it runs, and takes the sample from its first rows, which
    // the reader keeps so the export starts from them again.
    void ReadConvertSample() override;

private:
    TDBReader& QueryReader();

    TSourceDB SourceDB;
    TSourceQueryOptions QueryModel;
    TBlobUnloadOptions LobModel;
};
