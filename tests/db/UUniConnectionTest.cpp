#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "db/UUniConnection.h"
#include "platform/UInterrupt.h"
#include "platform/ULog.h"
#include "platform/UStopSignal.h"
#include "support/UPgTestSupport.h"
#include "support/UTestSupport.h"

TEST(UniConnection, PasswordLiteralsAreMaskedInLoggedStatements) {
    struct {
        const char* sql;
        const char* masked;
    } cases[] = {
        {"CREATE ROLE r LOGIN PASSWORD 'se''cret'", "CREATE ROLE r LOGIN PASSWORD '***'"},
        {"alter user x with encrypted password\n'a;b' valid until 'infinity'",
         "alter user x with encrypted password\n'***' valid until 'infinity'"},
        {"ALTER ROLE r PASSWORD E'a\\'b'; SELECT 1", "ALTER ROLE r PASSWORD E'***'; SELECT 1"},
        {"SELECT 'password ''x''' AS password, password FROM t",
         "SELECT 'password ''x''' AS password, password FROM t"},
        {"ALTER ROLE r PASSWORD NULL", "ALTER ROLE r PASSWORD NULL"},
        {"ALTER ROLE r PASSWORD", "ALTER ROLE r PASSWORD"},
        // Every form of constant, any case, comments and line breaks between the words.
        {"create user u PassWord $$a'b$$;", "create user u PassWord $$***$$;"},
        {"CREATE ROLE r PASSWORD $pw$x$$y$pw$ LOGIN", "CREATE ROLE r PASSWORD $pw$***$pw$ LOGIN"},
        {"ALTER ROLE r PASSWORD U&'d\\0061ta' UESCAPE '!'",
         "ALTER ROLE r PASSWORD U&'***' UESCAPE '!'"},
        {"ALTER USER u PASSWORD /* new */ --why\n e'x\\\\'",
         "ALTER USER u PASSWORD /* new */ --why\n e'***'"},
        {"ALTER ROLE r PASSWORD 'se'\n  'cret'", "ALTER ROLE r PASSWORD '***'"},
        {"ALTER ROLE r PASSWORD'x'", "ALTER ROLE r PASSWORD'***'"},
        {"CREATE USER MAPPING FOR u SERVER s OPTIONS (user 'u', password 'se cret')",
         "CREATE USER MAPPING FOR u SERVER s OPTIONS (user 'u', password '***')"},
        {"ALTER USER MAPPING FOR u SERVER s OPTIONS (SET \"password\" 'x')",
         "ALTER USER MAPPING FOR u SERVER s OPTIONS (SET \"password\" '***')"},
        // Connection strings inside any constant.
        {"SELECT dblink_connect('host=x password=secret dbname=d')",
         "SELECT dblink_connect('host=x password=*** dbname=d')"},
        {"CREATE SUBSCRIPTION s CONNECTION 'dbname=x password = ''a b'' port=5' PUBLICATION p",
         "CREATE SUBSCRIPTION s CONNECTION 'dbname=x password = ''***'' port=5' PUBLICATION p"},
        {"select dblink_connect(E'password=\\'a\\\\b\\' host=h')",
         "select dblink_connect(E'password=''***'' host=h')"},
        {"select dblink_connect($c$sslpassword=k password=p$c$)",
         "select dblink_connect($c$sslpassword=*** password=***$c$)"},
        {"select dblink('postgresql://me:s%40c@db.example/x?sslmode=require', 'select 1')",
         "select dblink('postgresql://me:***@db.example/x?sslmode=require', 'select 1')"},
        {"select dblink('postgres://h/x?password=s&port=5')",
         "select dblink('postgres://h/x?password=***&port=5')"},
        {"select dblink_connect(U&'\\0070assword=s')", "select dblink_connect(U&'password=***')"},
        // Inside the body of a DO block or a function, and in the texts it executes.
        {"DO $do$BEGIN EXECUTE 'ALTER ROLE r PASSWORD ''x'''; END$do$",
         "DO $do$BEGIN EXECUTE 'ALTER ROLE r PASSWORD ''***'''; END$do$"},
        {"DO $$BEGIN PERFORM dblink_connect('password=''a b'''); END$$",
         "DO $$BEGIN PERFORM dblink_connect('password=''***'''); END$$"},
        {"DO $$BEGIN CREATE ROLE r PASSWORD $p$x$p$; END$$",
         "DO $$BEGIN CREATE ROLE r PASSWORD $p$***$p$; END$$"},
        // Passwords only as names or as data stay as they are.
        {"SELECT password, 'password' FROM users WHERE password IS NULL",
         "SELECT password, 'password' FROM users WHERE password IS NULL"},
        {"SELECT 'my password: x', \"Password\" FROM t -- password 'x'",
         "SELECT 'my password: x', \"Password\" FROM t -- password 'x'"},
        {"SELECT 'postgresql://h/db', 'password=' FROM t",
         "SELECT 'postgresql://h/db', 'password=' FROM t"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskSqlPasswords(c.sql), c.masked) << c.sql;
}

// The count of a query leaves out the sort, and only where the rows stay the same.
TEST(UniConnection, AFinalOrderByIsLeftOutOnlyWhenNothingAfterItNeedsTheOrder) {
    struct TCase {
        const char* sql;
        const char* counted;
    } cases[] = {
        {"select * from t order by a desc, b", "select * from t "},
        {"SELECT * FROM t\nORDER  BY a -- last", "SELECT * FROM t\n"},
        {"select * from t", "select * from t"},
        {"select * from t order by a limit 5", "select * from t order by a limit 5"},
        {"select * from t order by a offset 2", "select * from t order by a offset 2"},
        {"select * from t order by a fetch first 3 rows only",
         "select * from t order by a fetch first 3 rows only"},
        {"select * from t order by a for update", "select * from t order by a for update"},
        // Inner orders, quoted and commented words stay.
        {"select row_number() over (order by a) from (select * from u order by b) s",
         "select row_number() over (order by a) from (select * from u order by b) s"},
        {"select 'order by x' as \"order by\" from t /* order by */",
         "select 'order by x' as \"order by\" from t /* order by */"},
        {"with w as (select * from t order by a) select * from w order by b limit 1",
         "with w as (select * from t order by a) select * from w order by b limit 1"},
        {"select a from t union select a from u order by 1",
         "select a from t union select a from u "},
    };
    for (const TCase& c : cases) EXPECT_EQ(WithoutFinalOrderBy(c.sql), c.counted) << c.sql;
}

TEST(UniConnection, ScriptsSplitAtSemicolonsOutsideQuotesAndComments) {
    // The semicolons inside literals, quoted names, nested comments and dollar quotes do not
    // split. The one in a$1 is no dollar quote, since the sign stands within a name. The empty
    // statement between ;; is dropped, and a comment after a semicolon goes to the next statement.
    std::string script =
        "CREATE TABLE t(a text); -- one; two\n"
        "INSERT INTO t VALUES ('x;y'), (E'\\';'), (\"q;\");\n"
        "/* a /* nested; */ comment; */ CREATE FUNCTION f() RETURNS int AS $body$ SELECT 1; "
        "$body$ LANGUAGE sql;;\n"
        "SELECT $$;$$, a$1 FROM t";
    std::vector<std::string> expected = {
        "CREATE TABLE t(a text)",
        "-- one; two\nINSERT INTO t VALUES ('x;y'), (E'\\';'), (\"q;\")",
        "/* a /* nested; */ comment; */ CREATE FUNCTION f() RETURNS int AS $body$ SELECT 1; "
        "$body$ LANGUAGE sql",
        "SELECT $$;$$, a$1 FROM t",
    };
    EXPECT_EQ(TUniScript::SplitStatements(script), expected);
}

namespace {
class UniConnectionPg : public TPgTest {
protected:
    void SetUp() override {
        TPgTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the code
        // below would still try to reach a server.
        if (IsSkipped()) return;
        database_ = PgTest::CreateDatabase();
        PgTest::Configure(connection_, database_);
        connection_.Connect();
    }
    std::string database_;
    TUniConnection connection_;
};
}  // namespace

TEST_F(UniConnectionPg, RowsStreamForwardAndAClosedQueryLeavesTheConnectionUsable) {
    TUniQuery query(connection_);
    query.SQL = "SELECT g AS n, repeat('x', 100) AS pad FROM generate_series(1, 200000) g";
    query.Open();
    long long sum = 0;
    // Open already stands on the first row, so the body reads before Next moves on. A thousand
    // rows add up to 1000 * 1001 / 2 = 500500.
    for (int i = 0; i < 1000 && !query.Eof(); ++i, query.Next())
        sum += std::stoll(query.Fields(0).AsString());
    EXPECT_EQ(sum, 1000LL * 1001 / 2);
    query.Close();  // 199000 rows left unread
    EXPECT_EQ(connection_.ExecSQL("SELECT 1"), 1);

    connection_.ExecSQL("CREATE TABLE src(id int, name text)");
    query.SQL = "SELECT s.name, s.id + 1 AS next FROM src s";
    query.Open();
    EXPECT_TRUE(query.Eof());  // no rows, the columns are still described
    ASSERT_EQ(query.FieldCount(), 2);
    EXPECT_NE(query.Fields(0).TableOid(), 0u);
    // Column numbers count from 1 in the table, not in the query: name is the first field here but
    // the second column of src.
    EXPECT_EQ(query.Fields(0).TableColumn(), 2);
    EXPECT_EQ(query.Fields(1).TableOid(), 0u);  // computed
}

TEST_F(UniConnectionPg, ScriptStopsAtTheFirstFailureWithTheServerMessage) {
    TMemoryLogAppender log;
    TLog::Global().AddAppender(&log);
    TUniScript script(connection_);
    script.SQL =
        "CREATE TABLE t(a int primary key); INSERT INTO t VALUES (1), (2);\n"
        "CREATE ROLE " +
        PgTest::UniqueName("r") +
        " PASSWORD 'hidden';\n"
        "INSERT INTO t VALUES (1); INSERT INTO t VALUES (3)";
    try {
        script.Execute();
        ADD_FAILURE() << "the duplicate key should stop the script";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "duplicate key value violates unique constraint \"t_pkey\"");
        // 23505 is PostgreSQL's code for a unique violation. The error carries the single failing
        // statement, not the whole script.
        EXPECT_EQ(e.SqlState(), "23505");
        EXPECT_EQ(e.Statement(), "INSERT INTO t VALUES (1)");
    }
    // The appender lives on this function's stack, so the global log must let go of it before the
    // test ends.
    TLog::Global().RemoveAppender(&log);
    EXPECT_EQ(connection_.ExecSQL("SELECT * FROM t"),
              2);  // earlier statements stay, the last never ran
    EXPECT_EQ(log.GetText().find("hidden"), std::string::npos);
    EXPECT_NE(log.GetText().find("PASSWORD '***'"), std::string::npos);

    script.SQL = "INSERT INTO t VALUES (5), (6); SELECT * FROM t; UPDATE t SET a = a + 10";
    auto results = script.Execute();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].commandTag, "INSERT 0 2");
    EXPECT_TRUE(results[1].returnedRows);
    // Two rows are left from the first script and two were added by this one, so the update
    // touches 1, 2, 5 and 6.
    EXPECT_EQ(results[2].rowsAffected, 4);
}

// The server quotes the token it stumbled on; when that is the password, the error hides it.
TEST_F(UniConnectionPg, AServerMessageQuotingAPasswordHidesIt) {
    for (const char* sql : {"ALTER ROLE PASSWORD 'Zx9-top'", "ALTER ROLE PASSWORD 'Zx9''top'",
                            "ALTER ROLE PASSWORD $q$Zx9-top$q$"}) {
        SCOPED_TRACE(sql);
        std::string message = TestSupport::MessageOf([&] { connection_.ExecSQL(sql); });
        EXPECT_NE(message.find("syntax error at or near"), std::string::npos) << message;
        EXPECT_EQ(message.find("Zx9"), std::string::npos) << message;
    }
}

TEST_F(UniConnectionPg, AConnectionClosedByTheServerReportsItselfClosed) {
    // The query lives only inside the lambda, so it is gone before the server process behind the
    // connection is ended.
    std::string pid = [&] {
        TUniQuery q(connection_);
        q.SQL = "SELECT pg_backend_pid()";
        q.Open();
        return q.Fields(0).AsString();
    }();
    EXPECT_FALSE(connection_.ServerVersion().empty());
    PgTest::Exec({"SELECT pg_terminate_backend(" + pid + ")"});
    // The loss shows up when the next statement fails; after that, Connected tells the truth and
    // Connect can open a new session.
    EXPECT_THROW(connection_.ExecSQL("SELECT 1"), EDatabaseError);
    EXPECT_FALSE(connection_.Connected());
    connection_.Connect();
    EXPECT_EQ(connection_.ExecSQL("SELECT 1"), 1);
}

namespace {
// Another connection's view of a backend: "active: select pg_sleep(600)", or "" when gone.
std::string BackendActivity(TUniConnection& watcher, const std::string& pid) {
    TUniQuery query(watcher);
    query.SQL = "select state || ': ' || query from pg_stat_activity where pid = " + pid;
    query.Open();
    return query.Eof() ? std::string() : query.Fields(0).AsString();
}

std::string BackendPid(TUniConnection& connection) {
    TUniQuery query(connection);
    query.SQL = "select pg_backend_pid()";
    query.Open();
    return query.Fields(0).AsString();
}

// Polls the backend until `done` holds for its activity (at most a minute).
bool AwaitActivity(TUniConnection& watcher, const std::string& pid,
                   const std::function<bool(const std::string&)>& done) {
    for (int tries = 0; tries < 3000; ++tries) {
        if (done(BackendActivity(watcher, pid))) return true;
        usleep(20 * 1000);
    }
    return false;
}

const char* const kSleeping = "active: select pg_sleep(600)";
}  // namespace

// A wait for the server ends at once when the run is asked to stop, by its stop signal or by
// a termination signal: the statement is cancelled on the server and the connection can
// serve the next run.
TEST_F(UniConnectionPg, AStopOrASignalEndsAWaitForTheServerAndCancelsTheStatement) {
    TUniConnection watcher;
    PgTest::Configure(watcher, database_);
    watcher.Connect();
    auto stop = std::make_shared<TStopSignal>();
    connection_.SetStopSignal(stop);
    const std::string pid = BackendPid(connection_);
    struct TCase {
        const char* name;
        std::function<void()> request;
        std::string error;
    } cases[] = {
        {"stop signal", [&] { stop->Request(); }, "The run was stopped."},
        {"SIGTERM", [] { kill(getpid(), SIGTERM); }, "The run was interrupted by SIGTERM."},
    };
    Interrupt::InstallHandlers();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::thread requester([&] {
            EXPECT_TRUE(
                AwaitActivity(watcher, pid, [](const std::string& a) { return a == kSleeping; }));
            c.request();
        });
        std::string error =
            TestSupport::MessageOf([&] { connection_.ExecSQL("select pg_sleep(600)"); });
        requester.join();
        EXPECT_EQ(error, c.error);
        // A signal reaches every connection of the process, the watcher's too.
        stop->Reset();
        Interrupt::Reset();
        EXPECT_TRUE(AwaitActivity(watcher, pid, [](const std::string& a) {
            return a == "idle: select pg_sleep(600)";
        })) << BackendActivity(watcher, pid);
        EXPECT_EQ(connection_.ExecSQL("select 1"), 1);
    }
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
}

// Past the read time-out the statement is cancelled and the connection closed: the error
// names the time-out and the server, and every later use fails with it at once.
TEST_F(UniConnectionPg, AReadTimeOutClosesTheConnectionAndNamesItself) {
    TUniConnection watcher;
    PgTest::Configure(watcher, database_);
    watcher.Connect();
    const std::string pid = BackendPid(connection_);
    connection_.SetReadTimeout(std::chrono::seconds(1));
    const std::string expected = "No answer from the server " + PgTest::Host() + ":" +
                                 PgTest::Port() + " within 1 second (read time-out).";
    EXPECT_EQ(TestSupport::MessageOf([&] { connection_.ExecSQL("select pg_sleep(600)"); }),
              expected);
    EXPECT_FALSE(connection_.Connected());
    EXPECT_EQ(TestSupport::MessageOf([&] { connection_.ExecSQL("select 1"); }), expected);
    // The server does not sleep on for a client that is gone.
    EXPECT_TRUE(AwaitActivity(watcher, pid, [](const std::string& a) { return a != kSleeping; }));
    // The time-out goes with the settings to a sibling.
    connection_.Connect();
    EXPECT_EQ(connection_.OpenSibling()->ReadTimeout(), std::chrono::seconds(1));
}

// COPY is not served, and waits like any statement: data sent to the program is read and
// dropped, and the server is refused data it asks for; the connection stays usable.
TEST_F(UniConnectionPg, CopyToTheProgramIsDroppedAndCopyFromItRefused) {
    connection_.ExecSQL("create table t(a int)");
    TUniScript script(connection_);
    script.SQL = "copy (select g from generate_series(1, 100000) g) to stdout";
    EXPECT_EQ(script.Execute().at(0).commandTag, "COPY 100000");
    EXPECT_EQ(TestSupport::MessageOf([&] { connection_.ExecSQL("copy t from stdin"); }),
              "COPY from stdin failed: COPY from the client is not supported.");
    EXPECT_EQ(connection_.ExecSQL("select 1"), 1);
}

// The TLS settings go to libpq and with the settings to a sibling (workers, the background
// count); the test server offers no TLS.
TEST_F(UniConnectionPg, TlsSettingsReachLibpqAndSiblings) {
    connection_.SpecificOptions["SSLMode"] = "disable";
    connection_.Connect();
    EXPECT_NE(connection_.OpenSibling(), nullptr);
    connection_.SpecificOptions["SSLMode"] = "require";
    EXPECT_NE(TestSupport::MessageOf([&] {
                  connection_.OpenSibling();
              }).find("server does not support SSL, but SSL was required"),
              std::string::npos);
    connection_.SpecificOptions["SSLMode"] = "sometimes";
    EXPECT_NE(TestSupport::MessageOf([&] { connection_.Connect(); }).find("sslmode"),
              std::string::npos);
}

namespace {
// What reading an open query to its end gave: its first column counts 1, 2, ...
struct TReadRows {
    long long rows = 0;
    bool inOrder = true;
    std::string error;  // the message that ended the rows; empty when they ended well
};

// Reads the open query to its end or its failure; `onRow` sees each row's number. Past a
// minute it gives up, so a read that should have failed fails the test instead of hanging.
TReadRows ReadToTheEnd(TUniQuery& query, const std::function<void(long long)>& onRow = {}) {
    TReadRows read;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    try {
        for (; !query.Eof(); query.Next()) {
            ++read.rows;
            if (std::stoll(query.Fields(0).AsString()) != read.rows) read.inOrder = false;
            if (onRow) onRow(read.rows);
            if (std::chrono::steady_clock::now() > deadline) {
                read.error = "still reading after a minute";
                break;
            }
        }
    } catch (const std::exception& e) {
        read.error = e.what();
    }
    return read;
}

// Rows that come at once up to row 5000, where the server goes quiet.
const char* const kStallsAt5000 =
    "select g, repeat('x', 100) as pad, case when g = 5000 then pg_sleep(600) end as s "
    "from generate_series(1, 6000) g";
}  // namespace

// Read ahead or not, a long result gives the same rows in the same order, and its end or
// the server's error after the rows before it, with the same message; the connection then
// serves the next statement.
TEST_F(UniConnectionPg, RowsReadAheadEndAsRowsReadInTurn) {
    struct TCase {
        const char* name;
        std::string setup;
        std::string sql;
        long long rows;  // -1: any prefix of the rows before the stall
        std::string error;
    } cases[] = {
        {"whole result", "", "select g, repeat('x', 100) as pad from generate_series(1, 100000) g",
         100000, ""},
        {"division by zero", "",
         "select case when g = 50000 then g / 0 else g end as g, repeat('x', 100) as pad "
         "from generate_series(1, 100000) g",
         49999, "division by zero"},
        {"statement time-out", "set statement_timeout = 1000", kStallsAt5000, -1,
         "canceling statement due to statement timeout"},
    };
    for (const TCase& c : cases) {
        for (bool readAhead : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (readAhead ? ", read ahead" : ""));
            if (!c.setup.empty()) connection_.ExecSQL(c.setup);
            TUniQuery query(connection_);
            query.SQL = c.sql;
            query.ReadAhead = readAhead;
            query.Open();
            TReadRows read = ReadToTheEnd(query);
            EXPECT_TRUE(read.inOrder);
            if (c.rows >= 0) {
                EXPECT_EQ(read.rows, c.rows);
            } else {
                EXPECT_LT(read.rows, 5000);
            }
            EXPECT_EQ(read.error, c.error);
            if (c.error.empty()) {
                EXPECT_EQ(query.CommandTag(), "SELECT " + std::to_string(c.rows));
            }
            query.Close();
            connection_.ExecSQL("reset statement_timeout");
            EXPECT_EQ(connection_.ExecSQL("select 1"), 1);
        }
    }
}

// A query closed while rows are read ahead of it drops them and leaves the connection as a
// query read in turn does: outside a transaction the statement is cancelled, inside one the
// rest is read, and the transaction goes on. Kept first rows are gone back to as ever.
TEST_F(UniConnectionPg, AQueryClosedWhileRowsAreReadAheadLeavesTheConnectionUsable) {
    const char* const kMillion =
        "select g, repeat('x', 100) as pad from generate_series(1, 1000000) g";
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
        if (inTransaction) connection_.StartTransaction();
        TUniQuery query(connection_);
        query.SQL = kMillion;
        query.ReadAhead = true;
        query.Open();
        for (int i = 1; i < 5000; ++i) query.Next();
        EXPECT_EQ(query.Fields(0).AsString(), "5000");
        query.Close();
        EXPECT_EQ(connection_.InTransaction(), inTransaction);
        EXPECT_EQ(connection_.ExecSQL("select 1"), 1);
        if (inTransaction) connection_.Commit();
    }

    TUniQuery query(connection_);
    query.SQL = "select g from generate_series(1, 3000) g";
    query.ReadAhead = true;
    query.KeepFirstRows = 1000;
    query.Open();
    for (int i = 1; i < 1000; ++i) query.Next();
    ASSERT_TRUE(query.Rewind());
    TReadRows read = ReadToTheEnd(query);
    EXPECT_EQ(read.rows, 3000);
    EXPECT_TRUE(read.inOrder);
    EXPECT_EQ(read.error, "");
    EXPECT_FALSE(query.Rewind());
}

// The server ending the connection, a stop and the read time-out reach a query read ahead
// after the rows that came before them, with the messages they have without it.
TEST_F(UniConnectionPg, ALostConnectionAStopOrATimeOutEndRowsReadAhead) {
    auto stop = std::make_shared<TStopSignal>();
    connection_.SetStopSignal(stop);
    std::string pid;
    struct TCase {
        const char* name;
        std::string sql;
        std::chrono::seconds readTimeout;
        std::function<void()> atRow1000;
        std::vector<std::string> errors;  // any of them
        bool connectedAfter;
    } cases[] = {
        {"terminated",
         "select g, repeat('x', 100) as pad from generate_series(1, 10000000) g",
         std::chrono::seconds(0),
         [&] { PgTest::Exec({"select pg_terminate_backend(" + pid + ")"}); },
         {"terminating connection due to administrator command",
          "server closed the connection unexpectedly"},
         false},
        {"stopped",
         kStallsAt5000,
         std::chrono::seconds(0),
         [&] { stop->Request(); },
         {"The run was stopped."},
         true},
        {"read time-out",
         kStallsAt5000,
         std::chrono::seconds(1),
         [] {},
         {"No answer from the server " + PgTest::Host() + ":" + PgTest::Port() +
          " within 1 second (read time-out)."},
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        pid = BackendPid(connection_);
        connection_.SetReadTimeout(c.readTimeout);
        TUniQuery query(connection_);
        query.SQL = c.sql;
        query.ReadAhead = true;
        query.Open();
        TReadRows read = ReadToTheEnd(query, [&](long long row) {
            if (row == 1000) c.atRow1000();
        });
        EXPECT_TRUE(read.inOrder);
        EXPECT_LT(read.rows, 10000000);
        bool expected = false;
        for (const std::string& error : c.errors)
            expected = expected || read.error.find(error) != std::string::npos;
        EXPECT_TRUE(expected) << read.error;
        query.Close();
        EXPECT_EQ(connection_.Connected(), c.connectedAfter);
        stop->Reset();
        connection_.SetReadTimeout(std::chrono::seconds(0));
        if (!connection_.Connected()) connection_.Connect();
        EXPECT_EQ(connection_.ExecSQL("select 1"), 1);
    }
}
