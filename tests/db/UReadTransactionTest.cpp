// The transaction a run reads in: one snapshot for the rows and their count, items whose
// failure or early stop leaves it usable, and writes kept only for the items that succeeded.
#include <gtest/gtest.h>

#include "db/UReadTransaction.h"
#include "db/UUniConnection.h"
#include "db/UUniDBReader.h"
#include "support/UConvertFixtures.h"
#include "support/UPgTestSupport.h"

namespace {

class ReadTransactionPg : public TPgTest {
protected:
    void SetUp() override {
        if (!SetUpWithCoreUnits()) return;
        database_ = PgTest::CreateDatabase();
        Open(connection_);
        Open(other_);
        other_.ExecSQL("create table t as select g from generate_series(1, 3000) g");
    }
    void Open(TUniConnection& connection) {
        PgTest::Configure(connection, database_);
        connection.ProviderName = "PostgreSQL";
        connection.Connect();
    }
    std::unique_ptr<TUniDBReader> TableReader(const std::string& sql) {
        return PgTest::NewReader(connection_, "Table", sql);
    }
    static int64_t RowsLeft(TDataReader& reader) {
        int64_t rows = 0;
        for (; reader.HasNext(); reader.Next()) ++rows;
        return rows;
    }
    long long Count(const std::string& table) {
        TUniQuery query(other_);
        query.SQL = "select count(*) from " + table;
        query.Open();
        return std::stoll(query.Fields(0).AsString());
    }

    std::string database_;
    TUniConnection connection_;
    TUniConnection other_;  // another client of the same database
};

}  // namespace

TEST_F(ReadTransactionPg, RowsAndTheirCountComeFromTheSnapshotTheRunBeganWith) {
    TLogCapture log(TLog::Global());
    TReadTransaction run(connection_, TReadTransaction::TMode::Snapshot, false);
    EXPECT_FALSE(run.SnapshotId().empty());
    other_.ExecSQL("insert into t select g from generate_series(3001, 3500) g");
    auto reader = TableReader("select g from t");
    reader->Open();
    EXPECT_EQ(RowsLeft(*reader), 3000);
    EXPECT_EQ(reader->WaitTotalRows(), 3000);
    // The count ran on a second connection, beside the rows.
    EXPECT_TRUE(log.Matching("[debug]", "The count cannot run beside the export").empty());
    reader->Close();
    // A second item, after another commit, still sees the first snapshot.
    other_.ExecSQL("delete from t where g <= 1000");
    reader->Sql = "select g from t where g > 2000";
    reader->Open();
    EXPECT_EQ(RowsLeft(*reader), 1000);
    EXPECT_EQ(reader->WaitTotalRows(), 1000);
}

TEST_F(ReadTransactionPg, AFailedOrStoppedItemLeavesTheTransactionUsable) {
    TReadTransaction run(connection_, TReadTransaction::TMode::Snapshot, false);
    auto reader = TableReader("select g from nosuch");
    run.BeginItem();
    EXPECT_THROW(reader->Open(), EDatabaseError);
    run.EndItem(false);

    // Stopped after a few rows: the rest is cancelled, not read.
    run.BeginItem();
    reader->Sql = "select g, pg_sleep(0.001) from t";
    reader->Open();
    reader->Next();
    reader->Close();
    run.EndItem(true);

    run.BeginItem();
    reader->Sql = "select g from t";
    reader->Open();
    EXPECT_EQ(RowsLeft(*reader), 3000);
    run.EndItem(true);
    run.Finish(true);
    EXPECT_FALSE(connection_.InTransaction());
    EXPECT_EQ(connection_.ReadTransaction(), nullptr);
}

TEST_F(ReadTransactionPg, AnOrdinaryRunKeepsTheWritesOfTheItemsThatSucceeded) {
    other_.ExecSQL("create table log (v text)");
    {
        TReadTransaction run(connection_, TReadTransaction::TMode::Ordinary, true);
        run.BeginItem();
        connection_.ExecSQL("insert into log values ('kept')");
        run.EndItem(true);
        run.BeginItem();
        connection_.ExecSQL("insert into log values ('undone')");
        run.EndItem(false);
        EXPECT_EQ(Count("log"), 0);  // nothing is seen before the commit
        run.Finish(true);
    }
    EXPECT_EQ(Count("log where v = 'kept'"), 1);
    EXPECT_EQ(Count("log"), 1);
    {
        // A run that ends without finishing (an error escaped it) keeps nothing.
        TReadTransaction run(connection_, TReadTransaction::TMode::Ordinary, true);
        connection_.ExecSQL("insert into log values ('lost')");
    }
    EXPECT_EQ(Count("log"), 1);
}
