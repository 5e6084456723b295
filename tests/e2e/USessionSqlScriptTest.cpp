// SQL scripts written by the real program and run by psql into a fresh table must load the
// source rows exactly: texts that look like NULL or hold quotes and ampersands, the special
// floating-point values and the sign of a negative zero, and an update key spelled like
// another column but for letter case. Every session type gives each column's literal by its
// server type: texts that look like numbers stay texts, and a timestamptz keeps its instant
// whatever time zone the script is written and loaded in.
#include <string>
#include <vector>

#include "e2e/USessionExportFixture.h"
#include "support/UWorkbookDump.h"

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

    // Runs the program in the time zone (the server's texts of timestamptz carry its offset).
    TestSupport::TRunResult RunIn(const std::string& session, const std::string& zone) {
        TestSupport::TRunOptions options;
        options.env = {"PGTZ=" + zone};
        return TestSupport::WaitProgram(StartRun({"session=" + session}, options));
    }
    // psql's unaligned rows of the statement in the time zone, reading unqualified names in
    // schema_in; a failing statement fails the test.
    std::string PsqlIn(const std::vector<std::string>& args, const std::string& zone = "UTC") {
        std::vector<std::string> all = {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1"};
        all.insert(all.end(), args.begin(), args.end());
        auto psql = TestSupport::RunProgram("/usr/bin/psql", all,
                                            {"PGCLIENTENCODING=UTF8", "PGTZ=" + zone,
                                             "PGOPTIONS=-c search_path=" + schema_ + "_in"});
        EXPECT_EQ(psql.exitCode, 0) << psql.err;
        return psql.out;
    }
    // The rows of one query and not of the other, both ways (empty: none).
    std::string Differs(const std::string& source, const std::string& loaded) {
        const std::string a = "(" + source + ")", b = "(" + loaded + ")";
        return PsqlIn({"-c", "(" + a + " EXCEPT ALL " + b + ") UNION ALL (" + b + " EXCEPT ALL " +
                                 a + ")"});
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

// A text column's values are quoted texts in every session type, however much its sample rows
// look like numbers; a table of text columns only has no number column for a guess to go by.
TEST_F(SessionSqlScript, TextsThatLookLikeNumbersStayTextsInEverySessionType) {
    const std::string s = schema_ + ".", in = schema_ + "_in.";
    Psql("CREATE TABLE " + s + "codes (code text); CREATE TABLE " + s +
         "codes2 (code text); CREATE TABLE " + s +
         "mixed (code text, n numeric, i int, f8 float8);"
         "INSERT INTO " +
         s +
         "codes VALUES ('00001'),('1e5'),('-0'),('+7'),('1.50'),(NULL);"
         "INSERT INTO " +
         s +
         "codes2 VALUES (' 12'),('0x1F'),('007');"
         "INSERT INTO " +
         s +
         "mixed VALUES ('00001', 1.50, 7, 1e5), ('1e5', -0, -0, -0),"
         "('-0', 12345678901234567890.123, 0, 0.1), (' 12', NULL, NULL, NULL);"
         "CREATE TABLE " +
         in + "codes (LIKE " + s + "codes); CREATE TABLE " + in + "joined (LIKE " + s +
         "codes); CREATE TABLE " + in + "mixed (LIKE " + s + "mixed)");
    const std::string codes = "SELECT code FROM " + s + "codes";
    const std::string mixed = "SELECT code, n::text, i, f8::text FROM ";
    const struct {
        const char* name;
        std::vector<std::string> keys;
        std::vector<std::string> scripts;
        // Source and loaded rows, which must be equal.
        std::vector<std::pair<std::string, std::string>> compare;
    } cases[] = {
        {"two tables",
         {"ConvertType=TableSetToSelectFileSet", "SourceType=TableSet", "SelectedItems=codes,mixed",
          "DestType=SqlSet", "FileExt=sql", "DataFolder=" + dir_ + "two"},
         {dir_ + "two/codes.sql", dir_ + "two/mixed.sql"},
         {{codes, "SELECT code FROM codes"}, {mixed + s + "mixed", mixed + "mixed"}}},
        {"similar tables into one file",
         {"ConvertType=TableSetToSelectFile", "SourceType=TableSet", "SelectedItems=codes,codes2",
          "DestType=Sql", "DataFile=" + dir_ + "similar.sql", "DestTable=joined"},
         {dir_ + "similar.sql"},
         {{codes + " UNION ALL SELECT code FROM " + s + "codes2", "SELECT code FROM joined"}}},
        {"one table",
         {"ConvertType=TableToSelectFile", "SourceType=Table", "SourceTable=codes", "DestType=Sql",
          "DataFile=" + dir_ + "one.sql", "DestTable=codes"},
         {dir_ + "one.sql"},
         {{codes, "SELECT code FROM codes"}}},
        {"query",
         {"ConvertType=QueryToSelectFile", "SourceType=Query", "Sql=" + codes, "DestType=Sql",
          "DataFile=" + dir_ + "query.sql", "DestTable=codes"},
         {dir_ + "query.sql"},
         {{codes, "SELECT code FROM codes"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Psql("TRUNCATE " + in + "codes, " + in + "joined, " + in + "mixed");
        std::vector<std::string> keys = {"SourceSchema=" + schema_, "Encoding=UTF-8",
                                         "DestDBType=PostgreSQL"};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        WriteSession(dir_ + "codes.ula", keys);
        auto result = Run({"session=" + dir_ + "codes.ula"});
        ASSERT_EQ(result.exitCode, 0) << result.err << TestSupport::ReadFile(dir_ + "run.log");
        for (const std::string& script : c.scripts) PsqlIn({"-f", script});
        for (const auto& [source, loaded] : c.compare)
            EXPECT_EQ(Differs(source, loaded), "") << TestSupport::ReadFile(c.scripts[0]);
    }

    // JSON of two tables: strings and numbers by the column's type as well.
    WriteSession(dir_ + "codes.ula", {"ConvertType=TableSetToSelectFileSet", "SourceType=TableSet",
                                      "SourceSchema=" + schema_, "SelectedItems=codes,mixed",
                                      "Encoding=UTF-8", "DestType=JsonSet", "FileExt=json",
                                      "JsonFormat=JSON Lines", "DataFolder=" + dir_ + "json"});
    auto result = Run({"session=" + dir_ + "codes.ula"});
    ASSERT_EQ(result.exitCode, 0) << result.err << TestSupport::ReadFile(dir_ + "run.log");
    const char* kValues =
        "import json, sys\n"
        "for line in open(sys.argv[1], encoding='utf-8'):\n"
        "    if line.strip(): print(' '.join(repr(v) for k, v in json.loads(line).items()\n"
        "                                    if k in ('code', 'i')))";
    EXPECT_EQ(TestSupport::RunPython(kValues, {dir_ + "json/codes.json"}),
              "'00001'\n'1e5'\n'-0'\n'+7'\n'1.50'\nNone\n");
    EXPECT_EQ(TestSupport::RunPython(kValues, {dir_ + "json/mixed.json"}),
              "'00001' 7\n'1e5' 0\n'-0' 0\n' 12' None\n");
}

// A timestamptz keeps its instant: written in one time zone and loaded by psql in others it
// equals the source, in every session type; SQLite reads the same instant. A timestamp
// without time zone and a date load as the same wall-clock values.
TEST_F(SessionSqlScript, ATimestampWithTimeZoneKeepsItsInstantInEveryZone) {
    const std::string s = schema_ + ".", in = schema_ + "_in.";
    Psql("CREATE TABLE " + s +
         "moments (id int, tz timestamptz, ts timestamp, d date);"
         "INSERT INTO " +
         s +
         "moments VALUES "
         "(1, '2020-01-01 00:00:17+00', '2020-01-01 00:00:17', '2020-01-01'),"
         "(2, '2021-03-14 06:59:59.123+00', '2021-06-30 23:30:00', '2021-06-30'),"
         "(3, '2020-06-30 23:30:00.25-05', '1999-12-31 23:59:59', '1999-12-31'),"
         "(4, '1901-12-13 20:45:52.5+00', '2024-02-29 12:00:00', '2024-02-29'),"
         "(5, 'infinity', NULL, NULL), (6, '-infinity', NULL, NULL),"
         "(7, '0044-03-15 10:00:00+00 BC', NULL, NULL), (8, NULL, NULL, NULL),"
         // A wall time New York skips: read in that zone, a timestamp must not move.
         "(9, NULL, '2020-03-08 02:30:00', '2020-03-08');"
         "CREATE TABLE " +
         in + "moments (LIKE " + s + "moments)");
    const std::string query = "SELECT * FROM " + s + "moments";
    const struct {
        const char* name;
        std::vector<std::string> keys;
        std::string zone;  // of the run that writes the script
        std::string script;
        std::string literal;  // one value as the script spells it
    } cases[] = {
        {"two tables",
         {"ConvertType=TableSetToSelectFileSet", "SourceType=TableSet",
          "SelectedItems=moments,tags", "DestType=SqlSet", "FileExt=sql",
          "DataFolder=" + dir_ + "two"},
         "Asia/Kolkata",
         dir_ + "two/moments.sql",
         "'2020-01-01 05:30:17+05:30'::timestamptz"},
        {"one table",
         {"ConvertType=TableToSelectFile", "SourceType=Table", "SourceTable=moments",
          "DestType=Sql", "DataFile=" + dir_ + "one.sql", "DestTable=moments"},
         "America/New_York",
         dir_ + "one.sql",
         "'2019-12-31 19:00:17-05'::timestamptz"},
        {"one table, a column-map format with an offset",
         {"ConvertType=TableToSelectFile", "SourceType=Table", "SourceTable=moments",
          "DestType=Sql", "DataFile=" + dir_ + "map.sql", "DestTable=moments",
          "Fields=id###|tz##yyyy-mm-dd hh24:mi:ssTZR#|ts###|d###"},
         "Asia/Kathmandu",
         dir_ + "map.sql",
         "'2020-01-01 05:45:17+05:45'::timestamptz"},
        {"query",
         {"ConvertType=QueryToSelectFile", "SourceType=Query", "Sql=" + query, "DestType=Sql",
          "DataFile=" + dir_ + "query.sql", "DestTable=moments"},
         "UTC",
         dir_ + "query.sql",
         "'2020-01-01 00:00:17+00'::timestamptz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> keys = {"SourceSchema=" + schema_, "Encoding=UTF-8",
                                         "DestDBType=PostgreSQL"};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        WriteSession(dir_ + "moments.ula", keys);
        auto result = RunIn(dir_ + "moments.ula", c.zone);
        ASSERT_EQ(result.exitCode, 0) << result.err << TestSupport::ReadFile(dir_ + "run.log");
        std::string script = TestSupport::ReadFile(c.script);
        EXPECT_NE(script.find(c.literal), std::string::npos) << script;
        for (const char* zone : {"America/New_York", "Australia/Adelaide"}) {
            SCOPED_TRACE(zone);
            Psql("TRUNCATE " + in + "moments");
            PsqlIn({"-f", c.script}, zone);
            EXPECT_EQ(PsqlIn({"-c", "SELECT id FROM " + s + "moments a FULL JOIN " + in +
                                        "moments b USING (id) WHERE a.tz IS DISTINCT FROM b.tz"
                                        " OR a.ts IS DISTINCT FROM b.ts OR a.d IS DISTINCT FROM "
                                        "b.d OR a.id IS NULL OR b.id IS NULL"}),
                      "")
                << script;
        }
    }

    // SQLite has no zone-aware type: the UTC instant with its offset, which its date
    // functions read as that instant.
    WriteSession(dir_ + "lite.ula", {"ConvertType=TableSetToSelectFileSet", "SourceType=TableSet",
                                     "SourceSchema=" + schema_, "SelectedItems=moments,tags",
                                     "Encoding=UTF-8", "DestType=SqlSet", "FileExt=sql",
                                     "DestDBType=SQLite", "DataFolder=" + dir_ + "lite"});
    auto result = RunIn(dir_ + "lite.ula", "Asia/Kolkata");
    ASSERT_EQ(result.exitCode, 0) << result.err << TestSupport::ReadFile(dir_ + "run.log");
    const std::string db = dir_ + "lite.db";
    auto sqlite = TestSupport::RunProgram(
        "sqlite3",
        {db, "create table moments (id integer, tz, ts, d);", ".read " + dir_ + "lite/moments.sql",
         "select id, strftime('%Y-%m-%d %H:%M:%f', tz) from moments where id <= 4 "
         "order by id;"});
    ASSERT_EQ(sqlite.exitCode, 0) << sqlite.err << TestSupport::ReadFile(dir_ + "lite/moments.sql");
    EXPECT_EQ(sqlite.out, PsqlIn({"-c",
                                  "SELECT id, to_char(tz AT TIME ZONE 'UTC', "
                                  "'YYYY-MM-DD HH24:MI:SS.MS') FROM " +
                                      s + "moments WHERE id <= 4 ORDER BY id"}));
    EXPECT_EQ(sqlite.out,
              "1|2020-01-01 00:00:17.000\n2|2021-03-14 06:59:59.123\n"
              "3|2020-07-01 04:30:00.250\n4|1901-12-13 20:45:52.500\n");
}
