/*
 * Runs SQL scripts through the executor and checks what they leave in the database and in the log.
 * The fixture connects to a database made for the test and hands that connection to the executor,
 * so scripts and the checking queries share one session. One test needs no server: it only
 * compares the address of the factory's connection with the one its executor holds.
 */
#include <gtest/gtest.h>

#include "app/UVellmar.h"
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "db/UPostgresDBLogonOption.h"
#include "db/UUniConnection.h"
#include "db/UUniSqlExecutor.h"
#include "platform/ULog.h"
#include "support/UPgTestSupport.h"
#include "support/UTestSupport.h"

namespace {

class UniSqlExecutorPg : public TPgTest {
protected:
    void SetUp() override {
        TPgTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the code
        // below would still try to connect.
        if (IsSkipped()) return;
        PgTest::Configure(connection_, PgTest::CreateDatabase());
        connection_.Connect();
        executor_.SetConnection(connection_);
    }
    std::string Scalar(const std::string& sql) {
        TUniQuery query(connection_);
        query.SQL = sql;
        query.Open();
        return query.Fields(0).AsString();
    }

    // Declared before the executor, so it is destroyed after it.
    TUniConnection connection_;
    TUniSqlExecutor executor_;
};

}  // namespace

TEST(UniSqlExecutor, FactoryBindsItsExecutorToTheLogonConnection) {
    TestSupport::UseScratchHome();
    InitializeCoreUnits();
    TDBObjectFactory factory("Postgres");
    EXPECT_EQ(factory.GetSqlExecutor().Connection(), &factory.GetConnection());
}

TEST_F(UniSqlExecutorPg, RunsATrickyScriptInOrder) {
    // Semicolons inside comments, quotes and dollar quotes must not split a statement, and the
    // doubled one at the end leaves an empty statement. The last insert calls f(), so it needs the
    // function created before it: 1 + 3 gives id 4.
    const std::string script =
        "-- a comment; with a semicolon\n"
        "create table t (id int, note text);\n"
        "insert into t values (1, 'semi;colon'), (2, 'it''s; quoted');\n"
        "/* block; comment */ insert into \"t\" values (3, E'back\\\\slash;');\n"
        "create function f() returns int as $body$ begin return 1; end; $body$ language "
        "plpgsql;\n"
        "insert into t values (f() + 3, $$dollar; text$$);;\n";
    EXPECT_TRUE(executor_.Execute(script));
    EXPECT_EQ(Scalar("select string_agg(id || '=' || note, '|' order by id) from t"),
              "1=semi;colon|2=it's; quoted|3=back\\slash;|4=dollar; text");
}

TEST_F(UniSqlExecutorPg, FirstFailureStopsTheScriptAndIsLogged) {
    TMemoryLogAppender cmdline;
    TLog::GetLogger("cmdline").AddAppender(&cmdline);
    std::string message;
    try {
        executor_.Execute(
            "create table u (id int primary key);\n"
            "insert into u values (1);\n"
            "insert into u values (1);\n"
            "insert into u values (2);");
        // Does not return, so the appender, a local object, is still detached from the logger
        // below.
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        message = e.what();
    }
    TLog::GetLogger("cmdline").RemoveAppender(&cmdline);
    EXPECT_NE(message.find("duplicate key value violates unique constraint"), std::string::npos)
        << message;
    // The first insert survives the failure, and the missing 2 shows that nothing ran after it.
    EXPECT_EQ(Scalar("select string_agg(id::text, ',') from u"), "1");
    EXPECT_NE(cmdline.GetText().find("Run sql error: insert into u values (1)\r\n" + message),
              std::string::npos)
        << cmdline.GetText();
}
