// Dates and times through the real program: only columns of a date or timestamp kind are read
// as dates, their JSON form follows the server type alike in every session type and zone,
// values no format reads keep the server's text, and a value the column map's format cannot
// read is an error of its row, never a date the data does not state.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/USessionExportFixture.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

using TestSupport::ReadFile;

namespace {

// Every kind of date and time value the server has, the ordinary row last: sessions of several
// tables guess a column's format from its last sample.
const char* kMomentsTable =
    "CREATE TABLE {s}.moments (id int, d date, t time, tz timetz, ts timestamp, "
    "tstz timestamptz, iv interval);"
    "INSERT INTO {s}.moments VALUES "
    "(1,'infinity','24:00:00','24:00:00+00','-infinity','infinity',"
    "'1 year 2 mons 3 days 04:05:06.789'),"
    "(2,'0044-03-15 BC','00:00:00.5','00:00:00+05:30','0044-03-15 10:00:00 BC',"
    "'2024-01-01 00:00:00.123456+00','00:10:00'),"
    "(3,'12345-06-07','23:59:59.999999',NULL,'9999-12-31 23:59:59.999999',"
    "'12345-06-07 08:09:10+00','-00:00:01'),"
    "(4,NULL,NULL,NULL,NULL,NULL,NULL),"
    "(5,'2024-03-05','14:07:09','14:07:09+02','2024-03-05 14:07:09',"
    "'2024-03-05 14:07:09+00','00:00:00');";

std::string WithSchema(std::string text, const std::string& schema) {
    for (size_t at; (at = text.find("{s}")) != std::string::npos;) text.replace(at, 3, schema);
    return text;
}

// Each JSON Lines object as "key=value" pairs, strings shown bare, null as NULL.
const char* kJsonPairs =
    "import json, sys\n"
    "for line in open(sys.argv[1], encoding='utf-8-sig'):\n"
    "    if not line.strip(): continue\n"
    "    row = json.loads(line)\n"
    "    print(' | '.join('%s=%s' % (k, 'NULL' if v is None else v) for k, v in row.items()))";

// The JSON rows of the moments table: a date is its day, a timestamp its date and time without
// a zone, a timestamptz its UTC instant; times, timetz, intervals, infinity, BC and years past
// 9999 keep the server's text, and fractions keep the digits they have.
const std::string kJsonMoments =
    "id=1 | d=infinity | t=24:00:00 | tz=24:00:00+00 | ts=-infinity | tstz=infinity | "
    "iv=1 year 2 mons 3 days 04:05:06.789\n"
    "id=2 | d=0044-03-15 BC | t=00:00:00.5 | tz=00:00:00+05:30 | ts=0044-03-15 10:00:00 BC | "
    "tstz=2024-01-01T00:00:00.123456Z | iv=00:10:00\n"
    "id=3 | d=12345-06-07 | t=23:59:59.999999 | tz=NULL | ts=9999-12-31T23:59:59.999999 | "
    "tstz=12345-06-07 08:09:10+00 | iv=-00:00:01\n"
    "id=4 | d=NULL | t=NULL | tz=NULL | ts=NULL | tstz=NULL | iv=NULL\n"
    "id=5 | d=2024-03-05 | t=14:07:09 | tz=14:07:09+02 | ts=2024-03-05T14:07:09 | "
    "tstz=2024-03-05T14:07:09Z | iv=00:00:00\n";

}  // namespace

class SessionDates : public SessionExportPg {
protected:
    void SetUp() override {
        SessionExportPg::SetUp();
        if (IsSkipped()) return;
        Psql(WithSchema(kMomentsTable, schema_));
    }
    TestSupport::TRunResult RunUtc(const std::string& session) {
        TestSupport::TRunOptions options;
        options.env = {"PGTZ=UTC"};
        return TestSupport::WaitProgram(StartRun({"session=" + session}, options));
    }
    // Runs the script into a fresh table of the source's shape in another schema and answers
    // psql's output of the rows that differ from the source, both ways (empty: none).
    std::string LoadAndCompare(const std::string& script, const std::string& table) {
        std::string in = schema_ + "_in";
        Psql("DROP SCHEMA IF EXISTS " + in + " CASCADE; CREATE SCHEMA " + in +
             "; CREATE TABLE " + in + "." + table + " (LIKE " + schema_ + "." + table + ")");
        auto load = TestSupport::RunProgram(
            "/usr/bin/psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-f", script},
            {"PGOPTIONS=-c search_path=" + in, "PGTZ=UTC"});
        EXPECT_EQ(load.exitCode, 0) << load.err << ReadFile(script);
        std::string a = schema_ + "." + table, b = in + "." + table;
        auto diff = TestSupport::RunProgram(
            "/usr/bin/psql",
            {"-X", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-c",
             "(SELECT 'missing', * FROM " + a + " EXCEPT ALL SELECT 'missing', * FROM " + b +
                 ") UNION ALL (SELECT 'extra', * FROM " + b +
                 " EXCEPT ALL SELECT 'extra', * FROM " + a + ") ORDER BY 2"},
            {"PGTZ=UTC"});
        EXPECT_EQ(diff.exitCode, 0) << diff.err;
        Psql("DROP SCHEMA " + in + " CASCADE");
        return diff.out;
    }
};

TEST_F(SessionDates, OnlyDateKindsBecomeDatesAndOddValuesKeepTheirText) {
    // A one-table, a query, a script and a tables-to-files session (the last reads sample rows)
    // write the same values, in the session's zone and in another one.
    const std::vector<std::string> json = {"Encoding=UTF-8", "JsonFormat=JSON Lines"};
    const struct {
        const char* name;
        std::vector<std::string> keys;
        std::string file;
    } sessions[] = {
        {"one table",
         {"ConvertType=TableToSelectFile", "SourceType=Table", "SourceSchema=" + schema_,
          "SourceTable=moments", "DestType=Json", "DataFile=" + dir_ + "one.json"},
         dir_ + "one.json"},
        {"query",
         {"ConvertType=QueryToSelectFile", "SourceType=Query", "DestType=Json",
          "Sql=select * from " + schema_ + ".moments order by id",
          "DataFile=" + dir_ + "query.json"},
         dir_ + "query.json"},
        // Only running the script tells its columns.
        {"script",
         {"ConvertType=QueryToSelectFile", "SourceType=Query", "DestType=Json",
          "Sql=create temp table m as select * from " + schema_ +
              ".moments; select * from m order by id",
          "DataFile=" + dir_ + "script.json"},
         dir_ + "script.json"},
        {"tables to files",
         {"ConvertType=TableSetToSelectFileSet", "SourceType=TableSet",
          "SourceSchema=" + schema_, "SelectedItems=moments,tags", "DestType=JsonSet",
          "FileExt=json", "DataFolder=" + dir_ + "out"},
         dir_ + "out/moments.json"},
    };
    for (const char* zone : {"UTC", "America/New_York"}) {
        // Only the text of a year past 9999 shows the zone it was printed in.
        std::string expected = kJsonMoments;
        if (std::string(zone) != "UTC")
            expected.replace(expected.find("12345-06-07 08:09:10+00"), 23,
                             "12345-06-07 04:09:10-04");
        for (const auto& session : sessions) {
            SCOPED_TRACE(std::string(session.name) + ", " + zone);
            std::filesystem::remove(session.file);
            std::vector<std::string> keys = session.keys;
            keys.insert(keys.end(), json.begin(), json.end());
            WriteSession(dir_ + "dates.uld", keys);
            TestSupport::TRunOptions options;
            options.env = {std::string("PGTZ=") + zone};
            auto result =
                TestSupport::WaitProgram(StartRun({"session=" + dir_ + "dates.uld"}, options));
            ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
            EXPECT_EQ(TestSupport::RunPython(kJsonPairs, {session.file}), expected);
        }
    }

    const std::vector<std::string> tables = {"ConvertType=TableSetToSelectFileSet",
                                             "SourceType=TableSet", "SourceSchema=" + schema_,
                                             "SelectedItems=moments,tags", "Encoding=UTF-8",
                                             "DataFolder=" + dir_ + "out"};
    // The same tables as an SQL script: psql loads it, and the rows equal the source's.
    std::vector<std::string> keys = tables;
    keys.insert(keys.end(), {"DestType=SqlSet", "FileExt=sql", "DestDBType=PostgreSQL"});
    WriteSession(dir_ + "sql.ula", keys);
    auto result = RunUtc(dir_ + "sql.ula");
    ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
    std::string script = ReadFile(dir_ + "out/moments.sql");
    // Every date and time goes as its own text: PostgreSQL reads it as it is, where its
    // conversion function would read a timestamp in the loading session's zone.
    EXPECT_NE(script.find("'2024-03-05'"), std::string::npos) << script;
    EXPECT_EQ(script.find("to_timestamp("), std::string::npos) << script;
    EXPECT_EQ(LoadAndCompare(dir_ + "out/moments.sql", "moments"), "");
}

TEST_F(SessionDates, AValueTheColumnMapFormatCannotReadIsARowError) {
    Psql("CREATE TABLE " + schema_ +
         ".stamps (id int, ts timestamp, n int, s text);"
         "INSERT INTO " +
         schema_ +
         ".stamps VALUES (1,'2024-03-05 14:07:09',7,'45292.5'),"
         "(2,'2024-03-05 14:07:09.5',8,'45292'),(3,'infinity',9,'hello'),"
         "(4,NULL,NULL,NULL),(5,'0044-03-15 10:00:00 BC',10,'')");
    const std::string fields = "Fields=id###|ts##yyyy-mm-dd hh24:mi:ss#|n##Not A Date#|s###";
    const std::string serialFields = "Fields=id###|ts###|n###|s##Excel DateTime#";
    const std::string bad = home_ + "/Documents/Vellmar/stamps_bad.csv";
    const struct {
        const char* name;
        std::string fields;
        std::vector<std::string> keys;
        std::string file;
        std::string expected;  // the rows the reader prints
        std::vector<int> badIds;
    } cases[] = {
        {"JSON, a fraction the format lacks",
         fields,
         {"DestType=Json", "JsonFormat=JSON Lines"},
         "stamps.json",
         "id=1 | ts=2024-03-05T14:07:09 | n=7 | s=45292.5\n"
         "id=3 | ts=infinity | n=9 | s=hello\n"
         "id=4 | ts=NULL | n=NULL | s=NULL\n"
         "id=5 | ts=0044-03-15 10:00:00 BC | n=10 | s=\n",
         {2}},
        {"JSON, serial numbers in a text column",
         serialFields,
         {"DestType=Json", "JsonFormat=JSON Lines"},
         "serials.json",
         "id=1 | ts=2024-03-05T14:07:09 | n=7 | s=2024-01-01T12:00:00\n"
         "id=2 | ts=2024-03-05T14:07:09.5 | n=8 | s=2024-01-01T00:00:00\n"
         "id=4 | ts=NULL | n=NULL | s=NULL\n"
         "id=5 | ts=0044-03-15 10:00:00 BC | n=10 | s=\n",
         {3}},
        {"SQL, a fraction the format lacks and Not A Date on a number",
         fields,
         {"DestType=Sql", "DestDBType=PostgreSQL", "DestTable=stamps"},
         "stamps.sql",
         "",
         {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(bad);
        std::vector<std::string> keys = {"ConvertType=TableToSelectFile", "SourceType=Table",
                                         "SourceSchema=" + schema_, "SourceTable=stamps",
                                         "Encoding=UTF-8", "DataFile=" + dir_ + c.file,
                                         c.fields};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        WriteSession(dir_ + "map.uld", keys);
        auto result = RunUtc(dir_ + "map.uld");
        std::string log = ReadFile(dir_ + "run.log");
        EXPECT_EQ(result.exitCode, 5) << result.err << log;
        EXPECT_EQ(log.find("1900-01-01"), std::string::npos) << log;
        // The bad-record file holds the failed rows and no other.
        std::string records = TestSupport::RunPython(
            "import csv, sys\n"
            "for r in csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig')):\n"
            "    if r and r[0].isdigit(): print(r[0])",
            {bad});
        std::string expectedBad;
        for (int id : c.badIds) expectedBad += std::to_string(id) + "\n";
        EXPECT_EQ(records, expectedBad);
        if (c.file.ends_with(".json")) {
            std::string text = ReadFile(dir_ + c.file);
            EXPECT_EQ(text.find("1900-01-01"), std::string::npos) << text;
            EXPECT_EQ(TestSupport::RunPython(kJsonPairs, {dir_ + c.file}), c.expected);
        } else {
            std::string script = ReadFile(dir_ + c.file);
            EXPECT_EQ(script.find("to_timestamp('7"), std::string::npos) << script;
            EXPECT_EQ(script.find("to_timestamp(7"), std::string::npos) << script;
            // Loaded, the script gives every row of the source but the failed one.
            Psql("DELETE FROM " + schema_ + ".stamps WHERE id = 2");
            EXPECT_EQ(LoadAndCompare(dir_ + c.file, "stamps"), "");
        }
    }
}
