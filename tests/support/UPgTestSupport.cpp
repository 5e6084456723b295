#include "support/UPgTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <ctime>
#include <cstdlib>

#include "app/UVellmar.h"
#include "db/UDBConvertObjectFactory.h"
#include "db/UUniConnection.h"
#include "db/UUniDBReader.h"
#include "support/UTestSupport.h"

namespace PgTest {

namespace {
// A variable set to an empty string counts as unset: with PGPORT empty, Port still gives 5432.
std::string Env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}
}  // namespace

std::string Host() {
    return Env("PGHOST", "");
}
std::string Port() {
    return Env("PGPORT", "5432");
}
std::string User() {
    return Env("PGUSER", "postgres");
}
std::string Password() {
    return Env("PGPASSWORD", "");
}

std::string UniqueName(const std::string& prefix) {
    static std::atomic<int> counter{0};
    // The start time as well: a server kept between runs may hold names of an earlier
    // process that had the same id.
    static const long long started = std::time(nullptr) % 100000;
    // With prefix vt, process 4711 and a start at 1700052345, the first name is vt_4711_52345_1.
    return prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(started) + "_" +
           std::to_string(++counter);
}

std::unique_ptr<TUniDBReader> NewReader(TUniConnection& connection, const std::string& kind,
                                        const std::string& sql) {
    std::unique_ptr<TDBReader> made = TDBConvertObjectFactory(&connection).NewReader();
    std::unique_ptr<TUniDBReader> reader(dynamic_cast<TUniDBReader*>(made.release()));
    reader->SourceKind = kind;
    reader->Sql = sql;
    return reader;
}

void Configure(TUniConnection& connection, const std::string& database) {
    connection.Server = Host();
    // std::stoi throws when PGPORT does not start with a number.
    connection.Port = std::stoi(Port());
    connection.Username = User();
    connection.Password = Password();
    connection.Database = database;
    connection.SpecificOptions["UseUnicode"] = "True";
}

void Exec(const std::vector<std::string>& statements, const std::string& database) {
    TUniConnection connection;
    Configure(connection, database);
    connection.Connect();
    for (const std::string& sql : statements) connection.ExecSQL(sql);
}

std::string CreateDatabase(const std::string& extra) {
    std::string name = UniqueName("vt");
    // The name stands unquoted, where PostgreSQL folds capitals to lower case; the lower-case
    // prefix keeps the returned name equal to the created one.
    Exec({"CREATE DATABASE " + name + " " + extra});
    return name;
}

std::vector<std::string> LogonParams(const std::string& database) {
    return {"server=" + Host(), "port=" + Port(), "database=" + database, "username=" + User(),
            "password=" + Password()};
}

std::string CopyDifference(TUniConnection& connection) {
    TUniQuery query(connection);
    // "except all" subtracts one occurrence per match: a row held three times by src and once by
    // the copy adds 2 to the left count. Tables with equal rows give "0/0", whatever their order.
    query.SQL =
        "select (select count(*) from (select * from src except all select * from "
        "\"copy of src\") a) || '/' || (select count(*) from (select * from \"copy of src\" "
        "except all select * from src) b)";
    query.Open();
    return query.Fields(0).AsString();
}

TGate::TGate(const std::string& database) {
    static std::atomic<int> gates{0};
    Key = 0x7e5a120000LL + getpid() * 64LL + ++gates % 64;
    Holder = std::make_unique<TUniConnection>();
    Configure(*Holder, database);
    Holder->Connect();
    Holder->ExecSQL("select pg_advisory_lock(" + std::to_string(Key) + ")");
}

TGate::~TGate() = default;

std::string TGate::Condition(const std::string& column, long long row) const {
    // The waiting statement holds its share of the lock until its transaction ends.
    return "case when " + column + " = " + std::to_string(row) +
           " and current_query() not like 'select count(1)%' then "
           "length(pg_advisory_xact_lock_shared(" + std::to_string(Key) +
           ")::text) >= 0 else true end";
}

void TGate::Open() {
    if (!Holder) return;
    // Released at once when the statement returns; closing the connection alone would let
    // the server take its time.
    Holder->ExecSQL("select pg_advisory_unlock(" + std::to_string(Key) + ")");
    Holder.reset();
}

}  // namespace PgTest

void TPgTest::SetUp() {
    if (PgTest::Host().empty()) GTEST_SKIP() << "PGHOST is not set: no PostgreSQL server";
}

bool TPgTest::SetUpWithCoreUnits() {
    TPgTest::SetUp();
    // GTEST_SKIP returns only from the SetUp it stands in, so the skip has to be asked for here.
    if (IsSkipped()) return false;
    TestSupport::UseScratchHome();
    InitializeCoreUnits();
    return true;
}
