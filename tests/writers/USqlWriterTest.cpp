/*
 * Checks the SQL writer and its options by the scripts they produce. WriteSql carries a test's
 * settings into the options, has them create and configure a writer, feeds it rows and gives back
 * the bytes of the file. The first tests compare those bytes with literal text, while the later
 * ones hand the script to sqlite3 or psql and compare what the database then holds. The helpers
 * share the one path from OutPath, so a test can place a file there before a write or reuse the
 * path after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "db/UDBHelpers.h"
#include "db/UUniConnection.h"
#include "engine/UDateFormatParser.h"
#include "platform/UFileUtil.h"
#include "platform/UIniFile.h"
#include "platform/URttiUtil.h"
#include "support/UPgTestSupport.h"
#include "writers/USqlExportOptions.h"
#include "writers/UWriterTestSupport.h"

namespace {

using WriterTest::TCellRows;

// The tests rely on getting the same path from repeated calls within one test: a file put here
// before a write is looked for again after it.
std::string OutPath() {
    return TestSupport::ScratchDir() + "out.sql";
}

// WriteSql calls this for each script, so several times in one test; both registrations have to
// bear being repeated.
void RegisterUnits() {
    RegisterDBHelpers();
    RegisterDateFormatParsers();
}

// Options for the target; the structure gets the column map's names and date formats.
struct SqlSetup {
    // The defaults describe a PostgreSQL insert script into public.users, so a test names just the
    // settings it varies.
    std::string dbType = "PostgreSQL";
    std::string schema = "public";
    std::string table = "users";
    // Letter case does not matter. A word that is no known mode, the empty one included, means
    // Replace, which clears the target table first.
    std::string mode = "Insert";
    // Used by Update and Upsert. It is matched to the column names ignoring case, so "ID" finds
    // "id", and the script then uses the column's own spelling.
    std::string key = "";
    std::map<std::string, std::string> dateFormats = {};
    // By column name, the text that is written as null. The comparison ignores case: "N/A" also
    // catches "n/a", but not "NA".
    std::map<std::string, std::string> nullIfs = {};
};

// The options are filled before ConfigWriter, which passes mode, key and table name on to their
// table structure. The source structure follows and supplies the table name when the options give
// none. An exception from a step goes to the caller, and the file is then not read.
std::string WriteSql(const SqlSetup& setup, const TTableStruct& source, const TCellRows& rows) {
    RegisterUnits();
    TSqlExportOptions options;
    options.SetDestDBType(setup.dbType);
    options.DestSchema = setup.schema;
    options.DestTable = setup.table;
    options.DestMode = setup.mode;
    options.DestUpdateKey = setup.key;
    options.TableStruct().FieldNames = source.FieldNames;
    for (const auto& [name, format] : setup.dateFormats)
        options.TableStruct().DateFormats.SetValue(name, format);
    for (const auto& [name, text] : setup.nullIfs)
        options.TableStruct().NullIfs.SetValue(name, text);
    // The options keep the writer and give access to it through Writer(), so it is not deleted
    // here.
    TSqlWriter* writer = options.CreateWriter();
    writer->SetFileName(OutPath());
    writer->SetEncoding("UTF-8");
    options.ConfigWriter();
    writer->InitBySourceTableStruct(source);
    // The script is read right after this, so Feed must have finished the file by the time it
    // returns.
    WriterTest::Feed(*writer, rows);
    return TestSupport::ReadFile(OutPath());
}

// One column whose values stand bare and one whose values are quoted, enough to show both forms in
// a statement.
TTableStruct Users() {
    return WriterTest::SourceStruct({"id", "name"}, {TFieldType::Integer, TFieldType::WideString});
}

TEST(SqlWriter, StatementsOfEveryMode) {
    EXPECT_EQ(WriteSql({}, Users(), {{"7", "O'Neil"}}),
              "insert into \"public\".\"users\" (\"id\",\"name\") \r\n"
              "  values (7,'O''Neil') ;\r\n");
    // An empty mode acts as Replace: the delete comes once, ahead of the first insert, and is not
    // repeated for the second row.
    EXPECT_EQ(WriteSql({.mode = ""}, Users(), {{"1", "a"}, {"2", "b"}}),
              "delete from \"public\".\"users\";\r\n"
              "insert into \"public\".\"users\" (\"id\",\"name\") \r\n  values (1,'a') ;\r\n"
              "insert into \"public\".\"users\" (\"id\",\"name\") \r\n  values (2,'b') ;\r\n");
    // The key column goes into the where clause and is left out of the set list.
    EXPECT_EQ(WriteSql({.mode = "update", .key = "ID"}, Users(), {{"7", "x"}}),
              "update \"public\".\"users\" set \"name\"='x'\r\nwhere \"id\"=7 ;\r\n");
    // One statement covers both cases: the update returns the rows it changed, and the insert runs
    // when it returned none.
    EXPECT_EQ(WriteSql({.mode = "UPSERT", .key = "id"}, Users(), {{"7", "x"}}),
              "WITH upsert AS (UPDATE \"public\".\"users\" SET \"name\"='x' WHERE \"id\"=7 "
              "RETURNING *)\r\nINSERT INTO \"public\".\"users\" (\"id\",\"name\") SELECT 7,'x' "
              "WHERE NOT EXISTS (SELECT * FROM upsert);\r\n");
    // SQL Server gets bracketed names and the N prefix, which marks the literal as Unicode text.
    EXPECT_EQ(WriteSql({.dbType = "SQL Server", .schema = "dbo"}, Users(), {{"7", "O'Neil"}}),
              "insert into [dbo].[users] ([id],[name]) \r\n  values (7,N'O''Neil') ;\r\n");
    // MySQL reads a backslash in a literal as an escape, so it is doubled. An empty schema drops
    // the dot as well as the name.
    EXPECT_EQ(WriteSql({.dbType = "MySQL", .schema = ""}, Users(), {{"7", "a\\b"}}),
              "insert into `users` (`id`,`name`) \r\n  values (7,'a\\\\b') ;\r\n");
}

// Names are quoted exactly; without a target table the source's table is the target, never
// an empty name.
TEST(SqlWriter, TargetNamesAreExactAndDefaultToTheSourceTable) {
    TTableStruct source = Users();
    // The leading blank must survive and the closing quote must be doubled, which gives " users"""
    // in the script.
    source.TableName = " users\"";
    EXPECT_EQ(WriteSql({.schema = "s ", .table = ""}, source, {{"7", "a"}}),
              "insert into \"s \".\" users\"\"\" (\"id\",\"name\") \r\n  values (7,'a') ;\r\n");
    // A table given in the options wins over the source's. Its quotes belong to the name, so both
    // are doubled inside the added pair.
    EXPECT_EQ(WriteSql({.table = "\"q\""}, source, {{"7", "a"}}),
              "insert into \"public\".\"\"\"q\"\"\" (\"id\",\"name\") \r\n  values (7,'a') ;\r\n");
}

// A bad key has to be found before the output is touched: the earlier file keeps its content, and
// the missing .bak shows that it was not moved aside either.
TEST(SqlWriter, KeyThatNamesNoColumnFailsBeforeTheFile) {
    TestSupport::WriteFile(OutPath(), "previous");
    for (const char* mode : {"Update", "Upsert"}) {
        SCOPED_TRACE(mode);
        EXPECT_THROW(WriteSql({.mode = mode, .key = "missing"}, Users(), {{"1", "a"}}),
                     EVellmarError);
        EXPECT_EQ(TestSupport::ReadFile(OutPath()), "previous");
        EXPECT_FALSE(FileUtil::FileExists(OutPath() + ".bak"));
    }
}

TEST(SqlWriter, Literals) {
    TTableStruct source =
        WriterTest::SourceStruct({"n", "c", "d", "t", "b", "ok"},
                                 {TFieldType::Integer, TFieldType::WideString, TFieldType::DateTime,
                                  TFieldType::WideMemo, TFieldType::Blob, TFieldType::Boolean});
    SqlSetup setup{.dateFormats = {{"d", "yyyy-mm-dd"}}, .nullIfs = {{"c", "N/A"}}};
    std::string script = WriteSql(
        setup, source,
        {
            {"(15)", "n/a", "1900-01-01", "a\r\nb", "00FF41", "True"},
            {"", "NA", "2024-03-05", "", "", "False"},
            {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        });
    // The first row covers conversions: "(15)" loses its parentheses, "n/a" matches the null text
    // in spite of its case, 1900-01-01 becomes null, and the line break stays inside the literal.
    EXPECT_NE(script.find("values (15,null,null,'a\r\nb','\\x00FF41',True) ;"), std::string::npos)
        << script;
    // Empty text depends on the type: null for the integer, '' for the memo and '\x', a value of
    // no bytes, for the blob. The date format appears in upper case in to_timestamp.
    EXPECT_NE(script.find("values (null,'NA',to_timestamp('2024-03-05','YYYY-MM-DD'),'','\\x',"
                          "False) ;"),
              std::string::npos)
        << script;
    // A missing value is null in all six types, unlike the empty memo and blob of the row before.
    EXPECT_NE(script.find("values (null,null,null,null,null,null) ;"), std::string::npos) << script;

    // Other targets' binary literals.
    TTableStruct bin = WriterTest::SourceStruct({"b"}, {TFieldType::VarBytes});
    // The hex digits pass through unchanged; just the wrapping around them differs between the
    // targets.
    EXPECT_NE(WriteSql({.dbType = "SQL Server"}, bin, {{"0A1B"}}).find("values (0x0A1B)"),
              std::string::npos);
    EXPECT_NE(WriteSql({.dbType = "SQLite"}, bin, {{"0A1B"}}).find("values (X'0A1B')"),
              std::string::npos);
    EXPECT_NE(WriteSql({.dbType = "Oracle"}, bin, {{"0A1B"}}).find("values (HEXTORAW('0A1B'))"),
              std::string::npos);
    // A kind without a binary literal keeps the text.
    EXPECT_NE(WriteSql({.dbType = "Access"}, bin, {{"0A1B"}}).find("values ('0A1B')"),
              std::string::npos);
}

// Follows one set of options through saving, loading, copying and configuring a writer.
TEST(SqlExportOptions, KeysModesAndWriter) {
    RegisterUnits();
    std::string path = TestSupport::ScratchDir() + "s.uld";
    TSqlExportOptions options;
    options.SetDestDBType("PostgreSQL");
    options.DestSchema = "public";
    // The item name becomes the destination table, as DestTable=orders in the saved section shows.
    options.SetItemName("orders");
    options.DestMode = "Upsert";
    options.DestUpdateKey = "id";
    {
        // The scope destroys the ini object before the file is read, so the comparison does not
        // depend on when it writes its content out.
        TIniFile file(path);
        options.SaveToFile(file, "Unload");
    }
    EXPECT_EQ(TestSupport::ReadFile(path),
              "[Unload]\r\nDestDBType=PostgreSQL\r\nDestSchema=public\r\nDestTable=orders\r\n"
              "DestMode=Upsert\r\nDestUpdateKey=id\r\n");
    TSqlExportOptions loaded;
    loaded.LoadFromFile(TIniFile(path), "Unload");
    EXPECT_TRUE(loaded.Equals(options));
    // Loading must go as far as the table structure; the type kept in the options alone would not
    // reach it.
    EXPECT_EQ(loaded.TableStruct().DBType(), "PostgreSQL");
    loaded.DestUpdateKey = "other";
    EXPECT_FALSE(loaded.Equals(options));
    TSqlExportOptions assigned;
    assigned.Assign(options);
    EXPECT_TRUE(assigned.Equals(options));
    EXPECT_EQ(assigned.TableStruct().DBType(), "PostgreSQL");
    EXPECT_EQ(assigned.Extension(), "sql");

    // The mode comes back in one fixed spelling whatever the case of the input, and an unknown
    // word such as "merge" falls back to Replace.
    for (auto [word, mode] : std::map<std::string, std::string>{{"update", "Update"},
                                                                {"INSERT", "Insert"},
                                                                {"Upsert", "Upsert"},
                                                                {"", "Replace"},
                                                                {"merge", "Replace"}})
        EXPECT_EQ(TSqlExportOptions::ModeOf(word), mode) << word;

    assigned.CreateWriter();
    assigned.ConfigWriter();
    // These values were set on the options and reach the structure through Assign and then
    // ConfigWriter.
    EXPECT_EQ(assigned.TableStruct().Mode, "Upsert");
    EXPECT_EQ(assigned.TableStruct().UpdateKey, "id");
    EXPECT_EQ(assigned.TableStruct().TableName, "orders");
    // The addresses are compared, not the contents: the writer works on the options' own
    // structure, so the options must outlive its use.
    EXPECT_EQ(assigned.Writer()->GetDestTableStruct(), &assigned.TableStruct());
    RegisterSqlExportOptions();
    // The class is created from its name as text, which works once it has been registered under
    // exactly this string.
    EXPECT_NE(TRttiUtil::CreateAs<TSqlExportOptions>("USqlExportOptions.TSqlExportOptions"),
              nullptr);
}

// A SQLite script read back by the sqlite3 shell: texts exactly, infinities as numbers,
// binary values as bytes, booleans as 1 and 0. (-0 loads as 0.0: SQLite keeps no sign of
// zero.)
TEST(SqlWriter, SqliteScriptReadBySqlite3) {
    if (std::system("sqlite3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3";
    TTableStruct source =
        WriterTest::SourceStruct({"id", "t", "f", "b", "ok"},
                                 {TFieldType::Integer, TFieldType::WideMemo, TFieldType::Float,
                                  TFieldType::Blob, TFieldType::Boolean});
    std::string script =
        WriteSql({.dbType = "SQLite", .schema = ""}, source,
                 {
                     {"1", "null", "Infinity", "00FF27", "True"},
                     {"2", "O'&Brien", "-Infinity", "", "False"},
                     // A line feed only: the sqlite3 shell drops a CR before a line feed.
                     {"3", "a\\b\nZo\u00eb", "1.5e+300", std::nullopt, std::nullopt},
                     {"5", std::nullopt, "-0", "27", "false"},
                 });
    // The script is already in memory, so its file can be reused for a larger one that creates the
    // table first and selects from it last.
    TestSupport::WriteFile(OutPath(),
                           "create table users (id int, t text, f real, b blob, ok boolean);\n" +
                               script +
                               "\nselect id, quote(t), f, quote(b), ok from users order by id;\n");
    // With -bail the shell stops at the first failing statement and reports it in its exit code;
    // the database in memory leaves nothing behind.
    TestSupport::TRunResult run =
        TestSupport::RunProgram("sqlite3", {"-bail", ":memory:", ".read " + OutPath()});
    EXPECT_EQ(run.exitCode, 0) << run.err << script;
    // quote() keeps the text 'null' of row 1 apart from the real NULL of row 5. The unquoted ok
    // column prints a null as nothing, as at the end of row 3.
    EXPECT_EQ(run.out,
              "1|'null'|Inf|X'00FF27'|1\n"
              "2|'O''&Brien'|-Inf|X''|0\n"
              "3|'a\\b\nZo\u00eb'|1.5e+300|NULL|\n"
              "5|NULL|0.0|X'27'|0\n");
}

// Scripts written from the rows of a table, run by psql into a copy of it, give the same
// rows back.
class SqlWriterPsql : public TPgTest {
protected:
    void SetUp() override {
        TPgTest::SetUp();
        // A skip in the base SetUp leaves that function alone, so without this check the code
        // below would go on without a server.
        if (IsSkipped()) return;
        RegisterUnits();
        database_ = PgTest::CreateDatabase();
        PgTest::Configure(connection_, database_);
        connection_.Connect();
        connection_.ExecSQL(
            "create table src (id int primary key, name text, note varchar(40), "
            "amount numeric(12,2), big numeric, ratio double precision, flag boolean, born date, "
            "seen timestamp, photo bytea)");
        // The rows hold what a script could damage: line breaks and tabs, empty text beside null,
        // the word NULL as text, a backslash and quote as bytes (5c27), and a semicolon and
        // comment mark inside a text.
        connection_.ExecSQL(
            "insert into src values "
            "(1, 'O''Neil', 'it''s \"quoted\"', 12.50, 123456789012345678901.5, 0.1, true, "
            "'2020-01-31', '2020-01-31 10:11:12', '\\x00ff41'), "
            "(2, E'line\\r\\nbreak\\tand tab\\nlf', '', -1234.56, -1, -3.5e-07, false, "
            "'1999-12-31', '1999-12-31 23:59:59', '\\x'), "
            "(3, null, null, null, null, null, null, null, null, null), "
            "(4, '', 'NULL', 0, 0, 0, true, '2024-02-29', '2024-02-29 00:00:00', "
            "'\\x5c27'), "
            "(5, 'back\\slash; -- not a ''comment''', 'Zo\u00eb \u6771\u4eac', 99999.99, 1e20, "
            "1e+20, false, '0001-01-01', '1970-01-01 00:00:01', null)");
        // The blanks in the name force quoting. "including all" copies the primary key too, so
        // inserting an id twice would fail.
        connection_.ExecSQL("create table \"copy of src\" (like src including all)");
    }

    // The rows of src through the SQL writer in the mode; true when psql ran the script.
    bool Export(const std::string& mode) {
        TUniQuery query(connection_);
        query.SQL = "select * from src order by id";
        query.Open();
        TTableStruct source;
        for (int i = 0; i < query.FieldCount(); ++i) {
            source.FieldNames.push_back(query.Fields(i).FieldName());
            source.FieldTypes[query.Fields(i).FieldName()] = query.Fields(i).DataType();
        }
        TCellRows rows;
        for (; !query.Eof(); query.Next()) {
            rows.emplace_back();
            // Null is kept apart from empty text here, since AsString alone could not tell them
            // apart in the script.
            for (int i = 0; i < query.FieldCount(); ++i)
                rows.back().push_back(query.Fields(i).IsNull()
                                          ? std::nullopt
                                          : WriterTest::TCell(query.Fields(i).AsString()));
        }
        SqlSetup setup{.table = "copy of src",
                       .mode = mode,
                       .key = "id",
                       .dateFormats = {{"born", "yyyy-mm-dd"}, {"seen", "yyyy-mm-dd hh24:mi:ss"}}};
        std::string script = WriteSql(setup, source, rows);
        // -X keeps a user's psqlrc out of the run. Without ON_ERROR_STOP psql would carry on after
        // a failed statement and still exit with 0.
        TestSupport::TRunResult run = TestSupport::RunProgram(
            "psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", database_, "-f", OutPath()});
        EXPECT_EQ(run.exitCode, 0) << run.err << "\n" << script;
        return run.exitCode == 0;
    }

    // "0/0" means that src and its copy hold the same rows; with all five rows changed it is
    // "5/5".
    std::string Difference() { return PgTest::CopyDifference(connection_); }

    std::string database_;
    TUniConnection connection_;
};

// The steps build on each other: Insert needs the empty copy, Update needs the five rows it left,
// and Upsert and Replace each start from a copy damaged on purpose.
TEST_F(SqlWriterPsql, EveryModeReproducesTheRows) {
    ASSERT_TRUE(Export("Insert"));
    EXPECT_EQ(Difference(), "0/0");

    connection_.ExecSQL(
        "update \"copy of src\" set name = 'changed', photo = null, flag = null, seen = now(), "
        "big = 7");
    // Proves that the damage took hold, so the "0/0" that follows is the work of the script.
    ASSERT_EQ(Difference(), "5/5");
    ASSERT_TRUE(Export("Update"));
    EXPECT_EQ(Difference(), "0/0");

    // Rows 1 and 2 exist and take the update path of Upsert, 3 and 5 are gone and take the insert
    // path, and 4 is rewritten with its own values.
    connection_.ExecSQL("update \"copy of src\" set note = 'x' where id in (1, 2)");
    connection_.ExecSQL("delete from \"copy of src\" where id in (3, 5)");
    ASSERT_TRUE(Export("Upsert"));
    EXPECT_EQ(Difference(), "0/0");

    // Replace empties the table first, so a row only the copy has goes.
    connection_.ExecSQL("insert into \"copy of src\" (id) values (99)");
    ASSERT_TRUE(Export("Replace"));
    EXPECT_EQ(Difference(), "0/0");
}

}  // namespace
