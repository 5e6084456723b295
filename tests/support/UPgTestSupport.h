#pragma once
// Access to the throwaway PostgreSQL server of the test command (PGHOST, PGPORT, PGUSER,
// PGPASSWORD). Tests derived from TPgTest are skipped when PGHOST is unset; they create
// the databases and roles they need under unique names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class TUniConnection;
class TUniDBReader;

namespace PgTest {

std::string Host();
std::string Port();
std::string User();
std::string Password();
// A name no other test or run uses: prefix + process id + start time + a counter.
std::string UniqueName(const std::string& prefix);
// Runs statements as the superuser on the database (default "postgres").
void Exec(const std::vector<std::string>& statements, const std::string& database = "postgres");
// A new, empty database with a unique name (extra: clauses after CREATE DATABASE name).
std::string CreateDatabase(const std::string& extra = {});
// The logon parameters of the server for `database` ("server=", "port=", ...).
std::vector<std::string> LogonParams(const std::string& database);
// Sets the connection to the server and database (UseUnicode on).
void Configure(TUniConnection& connection, const std::string& database = "postgres");
// A reader as the conversion factory makes it over the connection, of the kind ("Query",
// "Table") and statement given.
std::unique_ptr<TUniDBReader> NewReader(TUniConnection& connection, const std::string& kind,
                                        const std::string& sql);
// "a/b": the rows of table src missing from "copy of src" and the other way round (duplicates
// counted), as the real-client checks compare a table with the copy a script rebuilt.
std::string CopyDifference(TUniConnection& connection);

// Holds a lock of its own on a connection of the test while it is closed, so that a
// statement of a run waits at a row the test chooses until the test lets it go: a long run
// is caught in the middle however fast the machine is.
class TGate {
public:
    explicit TGate(const std::string& database);
    ~TGate();
    // A condition for a WHERE clause: true for every row, and the row whose `column` equals
    // `row` first waits while the gate is closed. Counts of the rows pass it at once.
    std::string Condition(const std::string& column, long long row) const;
    void Open();

private:
    long long Key;
    std::unique_ptr<TUniConnection> Holder;
};

}  // namespace PgTest

class TPgTest : public ::testing::Test {
protected:
    void SetUp() override;
    // SetUp, then a scratch home and the core units registered, for tests that go through
    // the program's factories. False when the test is skipped.
    bool SetUpWithCoreUnits();
};
