// Saved sessions exported by the real program against the test server: the files it writes,
// its log and its exit code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/UVellmar.h"
#include "db/UDBLogon.h"
#include "db/UPostgresDBLogonOption.h"
#include "db/USSHConnection.h"
#include "e2e/USessionExportFixture.h"
#include "platform/UIniFile.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

using TestSupport::ReadFile;
using TestSupport::RunProgram;
using TestSupport::RunVellmar;
using TestSupport::WriteFile;

TEST_F(SessionExportPg, TableQueryAndTablesToFilesSessionsWriteTheirFiles) {
    std::vector<std::string> table = {
        "ConvertType=TableToSelectFile", "SourceType=Table",  "DestType=Csv",
        "SourceSchema=" + schema_,       "SourceTable=items", "DataFile=" + dir_ + "items.csv"};
    std::vector<std::string> csv = CsvKeys();
    table.insert(table.end(), csv.begin(), csv.end());
    WriteSession(dir_ + "items.uld", table);
    auto result = Run({"session=" + dir_ + "items.uld"});
    EXPECT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
    // A lone LF is removed: line breaks are replaced unless the session turns that off.
    EXPECT_EQ(ReadFile(dir_ + "items.csv"),
              "\"id\",\"name\",\"price\",\"note\"\r\n"
              "\"1\",\"plain\",\"1.50\",\"\"\r\n"
              "\"2\",\"with \"\"quotes\"\", comma\",\"20.00\",\"twolines\"\r\n"
              "\"3\",\"Z\xC3\xBCrich\",\"\",\"\"\r\n");
    EXPECT_NE(ReadFile(dir_ + "run.log").find("3 records"), std::string::npos);

    std::vector<std::string> query = {
        "ConvertType=QueryToSelectFile", "SourceType=Query", "DestType=Csv",
        "Sql=select tag from " + schema_ + ".tags order by tag", "DataFile=" + dir_ + "tags.csv"};
    query.insert(query.end(), csv.begin(), csv.end());
    WriteSession(dir_ + "tags.ulq", query);
    result = Run({"session=" + dir_ + "tags.ulq"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(dir_ + "tags.csv"), "\"tag\"\r\n\"a\"\r\n\"b\"\r\n");

    std::vector<std::string> folder = {"ConvertType=TableSetToSelectFileSet",
                                       "SourceType=TableSet",
                                       "DestType=CsvSet",
                                       "SourceSchema=" + schema_,
                                       "SelectedItems=items,tags",
                                       "DataFolder=" + dir_ + "out",
                                       "FileExt=csv"};
    folder.insert(folder.end(), csv.begin(), csv.end());
    WriteSession(dir_ + "all.ula", folder);
    result = Run({"session=" + dir_ + "all.ula"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(dir_ + "out/tags.csv"), "\"tag\"\r\n\"a\"\r\n\"b\"\r\n");
    EXPECT_EQ(ReadFile(dir_ + "out/items.csv"), ReadFile(dir_ + "items.csv"));
}

TEST_F(SessionExportPg, AFailingItemGivesItsExitCodeAndTheOthersStillRun) {
    std::vector<std::string> folder = {"ConvertType=TableSetToSelectFileSet",
                                       "SourceType=TableSet",
                                       "DestType=CsvSet",
                                       "SourceSchema=" + schema_,
                                       "SelectedItems=items,gone,tags",
                                       "DataFolder=" + dir_ + "out",
                                       "FileExt=csv"};
    std::vector<std::string> csv = CsvKeys();
    folder.insert(folder.end(), csv.begin(), csv.end());
    WriteSession(dir_ + "three.ula", folder);
    auto result = Run({"session=" + dir_ + "three.ula"});
    std::string log = ReadFile(dir_ + "run.log");
    EXPECT_NE(result.exitCode, 0) << log;
    EXPECT_NE(result.exitCode, 2);
    EXPECT_FALSE(result.err.empty());
    EXPECT_EQ(ReadFile(dir_ + "out/tags.csv"), "\"tag\"\r\n\"a\"\r\n\"b\"\r\n");
    EXPECT_NE(log.find("does not exist"), std::string::npos) << log;
}

TEST_F(SessionExportPg, AServerErrorIsLoggedWithItsDetailAndHint) {
    Psql("CREATE FUNCTION " + schema_ +
         ".checked(i int) RETURNS int LANGUAGE plpgsql AS $$ BEGIN IF i = 2 THEN "
         "RAISE EXCEPTION 'item % is broken', i USING DETAIL = 'price is missing', "
         "HINT = 'fix the price'; END IF; RETURN i; END $$");
    std::vector<std::string> query = {
        "ConvertType=QueryToSelectFile", "SourceType=Query", "DestType=Csv",
        "Sql=select " + schema_ + ".checked(id) from " + schema_ + ".items order by id",
        "DataFile=" + dir_ + "checked.csv"};
    std::vector<std::string> csv = CsvKeys();
    query.insert(query.end(), csv.begin(), csv.end());
    WriteSession(dir_ + "checked.ulq", query);
    auto result = Run({"session=" + dir_ + "checked.ulq"});
    std::string log = ReadFile(dir_ + "run.log");
    EXPECT_EQ(result.exitCode, 5) << result.err << log;
    // The message stays the server's own; its DETAIL and HINT follow it on the same line.
    const std::string line = "item 2 is broken DETAIL: price is missing HINT: fix the price";
    EXPECT_NE(result.err.find(line + "\n"), std::string::npos) << result.err;
    EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << log;
}

// The session's logon reaches the database through the test sshd; the server key is trusted
// once in between, as a person answering the window run's question would.
TEST_F(SessionExportPg, ASessionReachesTheDatabaseThroughTheSshTunnel) {
    if (Env("VELLMAR_TEST_SSH_PORT").empty()) GTEST_SKIP() << "no test sshd";
    InitializeCoreUnits();
    std::string session = dir_ + "tunnel.uld";
    {
        TDBLogon writer("Postgres");
        auto& option = dynamic_cast<TPostgresDBLogonOption&>(writer.GetLogonOption());
        SetTunnelLogon(option);
        option.SavePassword = true;
        option.SaveToIni(session, "SourceDB");
    }
    TIniFile ini(session);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"ConvertType", "QueryToSelectFile"},
             {"SourceType", "Query"},
             {"DestType", "Csv"},
             {"Sql", "select tag from " + schema_ + ".tags order by tag"},
             {"DataFile", dir_ + "tunnel.csv"},
             {"DestHeader", "-1"},
             {"DestQuotedBy", "None"}})
        ini.WriteString("Unload", key, value);
    std::string log = dir_ + "tunnel.log";
    std::vector<std::string> env = {"VELLMAR_HOME=" + home_};

    // Nobody can answer for an unknown server key on the command line: refused.
    auto refused = RunVellmar({"session=" + session, "logfile=" + log}, env);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(ReadFile(log).find("At SSH connect: "), std::string::npos) << ReadFile(log);

    TTrustOnce yes;
    TSSHConnection::SetHostKeyConfirmer(&yes);
    {
        TDBLogon trusting("Postgres");
        trusting.LogonByIni(session, "SourceDB");
        trusting.Logoff();
    }
    TSSHConnection::SetHostKeyConfirmer(nullptr);

    auto result = RunVellmar({"session=" + session, "logfile=" + log}, env);
    EXPECT_EQ(result.exitCode, 0) << result.err << ReadFile(log);
    EXPECT_EQ(ReadFile(dir_ + "tunnel.csv"), "tag\r\na\r\nb\r\n");

    // Tables side by side: every connection of the run goes through the one tunnel.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"ConvertType", "TableSetToSelectFileSet"},
             {"SourceType", "TableSet"},
             {"DestType", "CsvSet"},
             {"SourceSchema", schema_},
             {"SelectedItems", "items,tags"},
             {"DataFolder", dir_ + "tables"},
             {"FileExt", "csv"},
             {"Jobs", "2"}})
        ini.WriteString("Unload", key, value);
    std::string tables = dir_ + "tunnel.ula";
    std::filesystem::copy_file(session, tables);
    auto sideBySide = RunVellmar({"session=" + tables, "logfile=" + log}, env);
    EXPECT_EQ(sideBySide.exitCode, 0) << sideBySide.err << ReadFile(log);
    EXPECT_EQ(ReadFile(dir_ + "tables/tags.csv"), "tag\r\na\r\nb\r\n");
    EXPECT_NE(ReadFile(dir_ + "tables/items.csv").find("1plain1.50\r\n"), std::string::npos);
    // No password of the logon or the tunnel reaches the log (the test database password is
    // also part of the scratch paths, so it is looked for in the forms a leak would take).
    std::string text = ReadFile(log);
    EXPECT_EQ(text.find("=" + Env("PGPASSWORD")), std::string::npos);
    EXPECT_EQ(text.find("'" + Env("PGPASSWORD") + "'"), std::string::npos);
    EXPECT_EQ(text.find(Env("VELLMAR_TEST_SSH_PASSWORD")), std::string::npos);
}

// Values longer than a write block (and than what a sample keeps of a value) reach CSV and
// JSON Lines files whole, among short ones, with quotes, line breaks and non-ASCII letters.
TEST_F(SessionExportPg, ValuesLongerThanAWriteBlockReachTheFileWhole) {
    Psql("CREATE TABLE " + schema_ +
         ".long_values (id int, body text, amount numeric);"
         "INSERT INTO " +
         schema_ +
         ".long_values VALUES (1, repeat('ab\"c' || E'\\r\\n', 60000), 1.5), (2, 'short', 2),"
         "(3, repeat('z', 70000), NULL), (4, repeat('é', 200000), 4.25);");
    // Each record: its id, the length of its text, whether the text is the one the row
    // was made of (line breaks in CSV as the session writes them), and its amount.
    const std::string expected =
        "def bodies(crlf):\n"
        "    return {'1': ('ab\"c' + crlf) * 60000, '2': 'short', '3': 'z' * 70000,\n"
        "            '4': 'é' * 200000}\n";
    const std::string csvCheck =
        expected +
        "import csv, sys\n"
        "csv.field_size_limit(1 << 30)\n"
        "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
        "for r in rows[1:]:\n"
        "    print(r[0], len(r[1]), r[1] == bodies(' ')[r[0]], r[2])\n";
    const std::string jsonCheck =
        expected +
        "import json, sys\n"
        "for line in open(sys.argv[1], encoding='utf-8'):\n"
        "    r = json.loads(line)\n"
        "    print(r['id'], len(r['body']), r['body'] == bodies('\\r\\n')[str(r['id'])],\n"
        "          r['amount'])\n";
    struct TCase {
        std::vector<std::string> keys;
        std::string file, check, records;
    } cases[] = {
        {CsvKeys(), "long.csv", csvCheck,
         "1 300000 True 1.5\n2 5 True 2\n3 70000 True \n4 200000 True 4.25\n"},
        {{"DestType=Json", "JsonFormat=JSON Lines", "Encoding=UTF-8"}, "long.json", jsonCheck,
         "1 360000 True 1.5\n2 5 True 2\n3 70000 True None\n4 200000 True 4.25\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> keys = {"ConvertType=TableToSelectFile", "SourceType=Table",
                                         "SourceSchema=" + schema_, "SourceTable=long_values",
                                         "DataFile=" + dir_ + c.file};
        if (c.file.ends_with(".csv")) keys.push_back("DestType=Csv");
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        WriteSession(dir_ + "long.uld", keys);
        auto result = Run({"session=" + dir_ + "long.uld"});
        ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
        EXPECT_EQ(TestSupport::RunPython(c.check, {dir_ + c.file}), c.records);
    }
}
