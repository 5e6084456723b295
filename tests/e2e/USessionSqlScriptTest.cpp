// SQL scripts written by the real program and run by psql into a fresh table must load the
// source rows exactly: texts that look like NULL or hold quotes and ampersands, the special
// floating-point values and the sign of a negative zero, and an update key spelled like
// another column but for letter case.
#include <string>
#include <vector>

#include "e2e/USessionExportFixture.h"

namespace {

class SessionSqlScript : public SessionExportPg {
protected:
    void SetUp() override {
        SessionExportPg::SetUp();
        if (IsSkipped()) return;
        Psql("CREATE TABLE " + schema_ +
             ".lit (\"A\" text, a int PRIMARY KEY, t text, f8 float8, f4 real, n numeric, "
             "nb numeric(10,2), flag boolean, j jsonb, x xml, b bytea);"
             "INSERT INTO " +
             schema_ +
             ".lit VALUES "
             "('x1', 1, 'null', 'NaN', 'NaN', 'NaN', 'NaN', true, '{\"k\": \"null\"}', "
             "'<v>null</v>', '\\x00ff27'),"
             "('x2', 2, 'NULL', 'Infinity', 'Infinity', 1.5, 2.25, false, "
             "'{\"k\": \"O''&Brien\"}', '<v>O''&amp;Brien</v>', ''),"
             "('x3', 3, 'O''&Brien', '-Infinity', '-Infinity', -0, -0, null, "
             "'[\"a''b\", \"&amp;\"]', '<v a=\"a''b\"/>', null),"
             "('x4', 4, 'a''b', '-0', '-0', 0, 0, true, null, null, '\\x27'),"
             "('x5', 5, E'back\\\\slash\\\\', 1.5e300, 0.1, 12345678901234567890.123, -1, "
             "false, '{}', '<v/>', null),"
             "('x6', 6, '&amp;', -2.5e-300, -3.4e38, -7, 99999999.99, null, null, null, null),"
             "('x7', 7, E'line\\r\\nbreak\\n', 0, 0, 0, 0, null, null, null, null),"
             "('x8', 8, 'Zoë 東京 🙂 ''&', 1, 1, 1, 1, null, '\"Zoë\"', '<v>東京</v>', null),"
             "('', 9, '', 2, 2, 2, 2, null, null, null, null),"
             "(null, 10, null, null, null, null, null, null, null, null, null);"
             "CREATE SCHEMA " +
             schema_ + "_in; CREATE TABLE " + schema_ + "_in.lit (LIKE " + schema_ + ".lit)");
    }
    void TearDown() override {
        if (!schema_.empty() && !Env("PGHOST").empty())
            Psql("DROP SCHEMA IF EXISTS " + schema_ + "_in CASCADE;");
        SessionExportPg::TearDown();
    }

    // Exports lit as a PostgreSQL script into schema_in.lit; returns the script's text.
    std::string Export(const std::string& mode, const std::string& key) {
        std::string script = dir_ + "lit.sql";
        WriteSession(dir_ + "lit.uld",
                     {"ConvertType=TableToSelectFile", "SourceType=Table",
                      "SourceSchema=" + schema_, "SourceTable=lit", "DestType=Sql",
                      "DataFile=" + script, "Encoding=UTF-8", "DestDBType=PostgreSQL",
                      "DestSchema=" + schema_ + "_in", "DestTable=lit", "DestMode=" + mode,
                      "DestUpdateKey=" + key});
        auto result = Run({"session=" + dir_ + "lit.uld"});
        EXPECT_EQ(result.exitCode, 0) << result.err << TestSupport::ReadFile(dir_ + "run.log");
        return TestSupport::ReadFile(script);
    }

    // Runs the script with psql; its output on failure.
    void Load(const std::string& script) {
        TestSupport::WriteFile(dir_ + "load.sql", script);
        auto psql = TestSupport::RunProgram(
            "/usr/bin/psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-f", dir_ + "load.sql"},
            {"PGCLIENTENCODING=UTF8"});
        ASSERT_EQ(psql.exitCode, 0) << psql.err << script;
    }

    // The rows of one table and not of the other, both ways, compared as texts: the text of a
    // float keeps the sign of zero and spells NaN, and json and xml have no equality.
    std::string Difference() {
        auto rows = [&](const std::string& schema) {
            return "SELECT \"A\", a, t, f8::text, f4::text, n::text, nb::text, flag, j::text, "
                   "x::text, b FROM " +
                   schema + ".lit";
        };
        std::string source = rows(schema_);
        std::string loaded = rows(schema_ + "_in");
        auto psql = TestSupport::RunProgram(
            "/usr/bin/psql",
            {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-c",
             "(" + source + " EXCEPT ALL " + loaded + ") UNION ALL (" + loaded + " EXCEPT ALL " +
                 source + ") ORDER BY 2"},
            {"PGCLIENTENCODING=UTF8"});
        EXPECT_EQ(psql.exitCode, 0) << psql.err;
        return psql.out;
    }
};

}  // namespace

TEST_F(SessionSqlScript, InsertScriptLoadsEveryValueExactly) {
    std::string script = Export("Insert", "");
    // The spelling matters, not only the loaded values.
    for (const char* literal : {"'null'", "'NULL'", "'O''&Brien'", "'NaN'::float8",
                                "'-Infinity'::float4", "'-0'::float8", "'NaN'::numeric"})
        EXPECT_NE(script.find(literal), std::string::npos) << literal << "\n" << script;
    Load(script);
    EXPECT_EQ(Difference(), "");
}

// Columns "A" and "a" with the key a: the rows are found by "a", and "A" is updated.
TEST_F(SessionSqlScript, UpdateAndUpsertByAKeyThatDiffersOnlyInCase) {
    Psql("INSERT INTO " + schema_ + "_in.lit (\"A\", a, t, f8) SELECT 'old', a, 'old', 5 FROM " +
         schema_ + ".lit");
    std::string update = Export("Update", "a");
    EXPECT_NE(update.find("set \"A\"="), std::string::npos) << update;
    EXPECT_NE(update.find("\r\nwhere \"a\"=1 ;"), std::string::npos) << update;
    Load(update);
    EXPECT_EQ(Difference(), "");

    // Upsert: two rows changed, two missing; all as the source afterwards.
    Psql("UPDATE " + schema_ + "_in.lit SET \"A\" = 'old', f8 = 7 WHERE a IN (1, 4);" +
         "DELETE FROM " + schema_ + "_in.lit WHERE a IN (3, 8)");
    Load(Export("Upsert", "a"));
    EXPECT_EQ(Difference(), "");
}
