/*
 * Checks the SQL text helpers of the connection unit and how connections, queries and scripts
 * behave on a live server. The text tests need no database: they mask passwords for the log, drop
 * a final sort before counting, and split scripts into statements. The server tests share a
 * fixture that gives each test a new database and an open connection. Queries stream their rows
 * over that connection, scripts run on it statement by statement, and errors arrive as
 * EDatabaseError.
 */
#include <gtest/gtest.h>

#include "db/UUniConnection.h"
#include "platform/ULog.h"
#include "support/UPgTestSupport.h"

// Only a literal that directly follows the keyword is masked. A doubled quote or a backslash
// escape in an E string must not end it early, or the rest of the password would be logged. The
// word inside a literal, as an alias or before NULL leaves the text alone.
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
    };
    for (const auto& c : cases) EXPECT_EQ(MaskSqlPasswords(c.sql), c.masked) << c.sql;
}

// The count of a query leaves out the sort, and only where the rows stay the same.
TEST(UniConnection, AFinalOrderByIsLeftOutOnlyWhenNothingAfterItNeedsTheOrder) {
    // The cut starts at the word order, so the blank or line break before it stays, and a comment
    // after the sort goes with it. Limit, offset and fetch depend on the order to choose rows, so
    // those statements are returned unchanged.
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
        {"select a from t union select a from u order by 1", "select a from t union select a from u "},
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
