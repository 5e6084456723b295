// Tables and schemas of awkward names are read exactly: a name with blanks at its ends, with
// quotes, commas or markup reads its own table (never the one its trimmed or unquoted form
// names), the manifest names it as it is, and the files it goes into stay valid, read back
// by csv, openpyxl, minidom and html.parser. The session files are saved by the program's own
// option models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/USessionExportFixture.h"
#include "engine/UDataConvertModel.h"
#include "platform/UIniFile.h"
#include "platform/UStrUtil.h"
#include "session/USourceOptions.h"
#include "session/USourceSchemaOptions.h"
#include "support/UTestSupport.h"
#include "support/UWorkbookDump.h"

using TestSupport::ReadFile;

namespace {

std::string QuoteIdent(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

const std::string kMarkupColumn = "</td><b a=\"1\">";

// Pairs that differ only by blanks or quotes hold different rows.
const std::vector<std::string> kNames = {
    "orders",
    " orders",
    "orders ",
    "q",
    "\"q\"",
    "a,b",
    "x\" state=\"hidden",
    "<t&>",
    "'",
    "Z\xC3\xBCrich",
    ";x=1",
    "two\nlines",
    "\xCE\xA9 \xE8\xA1\xA8",  // beyond the session file's code page
};

class SessionNamesPg : public SessionExportPg {
protected:
    void SetUp() override {
        SessionExportPg::SetUp();
        if (IsSkipped()) return;
        // The schema read has a blank and a quote; the schema its trimmed name names holds the
        // same tables with other rows.
        awkward_ = " " + schema_ + "\"";
        std::string sql = "CREATE SCHEMA " + QuoteIdent(awkward_) + ";";
        for (size_t i = 0; i < kNames.size(); ++i) {
            for (const auto& [schema, row] :
                 {std::pair{awkward_, "row "}, std::pair{schema_, "plain "}}) {
                std::string table = QuoteIdent(schema) + "." + QuoteIdent(kNames[i]);
                // A column whose name and value are markup, for the XML and HTML files.
                sql += "CREATE TABLE " + table + " (v text, " + QuoteIdent(kMarkupColumn) +
                       " text); INSERT INTO " + table + " VALUES ('" + row + std::to_string(i) +
                       "', '<i>&amp;');";
            }
        }
        Psql(sql);
        // The names, NUL-separated, for the Python readers.
        std::string list;
        for (const std::string& name : kNames) list += name + '\0';
        TestSupport::WriteFile(dir_ + "names", list);
    }
    void TearDown() override {
        if (!awkward_.empty())
            Psql("DROP SCHEMA IF EXISTS " + QuoteIdent(awkward_) + ", " + QuoteIdent(Target()) +
                 " CASCADE");
        SessionExportPg::TearDown();
    }

    // The session's keys, with the schema (and the tables, or one table) saved by the option
    // models into its [Unload] section.
    void SaveSession(const std::string& path, const std::vector<std::string>& keys,
                     const std::vector<std::string>& tables) {
        WriteSession(path, keys);
        TIniFile file(path);
        TSourceSchemaOptions schema;
        schema.Schema = awkward_;
        schema.SaveToFile(file, "Unload");
        if (tables.size() == 1) {
            TSourceTableOptions table;
            table.Table = tables.front();
            table.SaveToFile(file, "Unload");
        } else {
            TSourceItemsOptions items;
            items.Items = tables;
            items.SaveToFile(file, "Unload");
        }
    }

    // Per item of the manifest: the position of its source among kNames (exactly), its
    // status, and what `rows` (a Python expression over the output's path p) reads.
    std::string ManifestItems(const std::string& manifest, const std::string& rows) {
        return TestSupport::RunPython(std::string(kReaders) +
                                          "names = open(sys.argv[2], encoding='utf-8')"
                                          ".read().split('\\0')[:-1]\n"
                                          "for item in json.load(open(sys.argv[1]))"
                                          "['sessions'][0]['items']:\n"
                                          "    source, p = item['source'], item['output']\n"
                                          "    where = names.index(source) if source in names "
                                          "else repr(source)\n"
                                          "    print(where, item['status'], " +
                                          rows + ")",
                                      {manifest, dir_ + "names"});
    }

    // What the rows expressions use. html_cells: the texts of the page's cells, then "BAD"
    // and what broke out when a tag other than the page's own appears or one is not closed
    // where it was opened.
    static constexpr const char* kReaders = R"(import csv, json, re, sys
from html.parser import HTMLParser
import xml.dom.minidom
class HtmlCheck(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open, self.cells, self.bad, self.text = [], [], [], None
    def handle_starttag(self, tag, attrs):
        if tag not in ('html', 'meta', 'style', 'body', 'br', 'table', 'tr', 'td'):
            self.bad.append(tag)
        if tag == 'td':
            self.text = ''
        if tag not in ('meta', 'br'):
            self.open.append(tag)
    def handle_startendtag(self, tag, attrs):
        if tag != 'br':
            self.bad.append(tag)
    def handle_endtag(self, tag):
        if not self.open or self.open.pop() != tag:
            self.bad.append('/' + tag)
        if tag == 'td':
            self.cells.append(self.text)
            self.text = None
    def handle_data(self, data):
        if self.text is not None:
            self.text += data
def html_cells(path):
    check = HtmlCheck()
    check.feed(open(path, encoding='utf-8').read())
    check.close()
    broken = check.bad or check.open
    return ' '.join(check.cells) + (' BAD %r %r' % (check.bad, check.open) if broken else '')
def csv_rows(path):
    return ' '.join(r[0] for r in list(csv.reader(open(path, newline='', encoding='utf-8')))[1:])
def xml_values(path):
    record = xml.dom.minidom.parse(path).documentElement.getElementsByTagName('*')[0]
    if record.hasAttribute('v'):
        return ' '.join(record.attributes.item(i).value for i in range(record.attributes.length))
    values = [e for e in record.childNodes if e.nodeType == e.ELEMENT_NODE]
    return ' '.join(''.join(c.data for c in e.childNodes).strip() for e in values)
def json_rows(path, name):
    document = json.load(open(path, encoding='utf-8'))
    return [(key == name, [r['v'] for r in rows]) for key, rows in document.items()]
def sheets(path, name):
    # The sheet rules make a control character and an apostrophe at either end "_".
    title = re.sub(r"^'|'$", '_', ''.join('_' if ord(ch) < 32 else ch for ch in name))
    if path.endswith('.xls'):
        import xlrd
        book = xlrd.open_workbook(path)
        return [(s.name == title, ['visible', 'hidden'][s.visibility], s.col_values(0))
                for s in book.sheets()]
    import openpyxl
    return [(s.title == title, s.sheet_state, [c.value for c in s['A']])
            for s in openpyxl.load_workbook(path).worksheets]
)";

    // The target schema of the scripts.
    std::string Target() const { return awkward_ + " in"; }

    std::string awkward_;
};

}  // namespace

TEST_F(SessionNamesPg, ATableSessionReadsExactlyItsOwnTable) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        SCOPED_TRACE(kNames[i]);
        std::string session = dir_ + "one.uld";
        SaveSession(
            session,
            {"ConvertType=TableToSelectFile", "SourceType=Table", "DestType=Csv",
             "DataFile=" + dir_ + "one.csv", "Encoding=UTF-8", "DestHeader=-1", "DestDelimiter=,"},
            {kNames[i]});
        auto result = Run({"session=" + session, "manifest=" + dir_ + "one.json"});
        ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
        EXPECT_EQ(ManifestItems(dir_ + "one.json", "csv_rows(p)"),
                  std::to_string(i) + " Success row " + std::to_string(i) + "\n");
    }
}

// A folder of files, one per table, in each text format and as workbooks: each file holds
// its own table's row and parses; each workbook's one sheet is visible and named after it.
TEST_F(SessionNamesPg, AFolderOfFilesGivesEachTableItsOwnValidFile) {
    const struct {
        const char* destType;
        std::vector<std::string> keys;
        const char* rows;      // what the readers make of the output p of the table `source`
        const char* expected;  // the row of table N, N in place of "#"
    } cases[] = {
        {"CsvSet", {"Encoding=UTF-8", "DestHeader=-1", "DestDelimiter=,"}, "csv_rows(p)", "row #"},
        {"XmlSet",
         {"Encoding=UTF-8", "FieldNodeType=Child Element"},
         "xml_values(p)",
         "row # <i>&amp;"},
        {"XmlSet",
         {"Encoding=UTF-8", "FieldNodeType=Attribute"},
         "xml_values(p)",
         "row # <i>&amp;"},
        // The array is named after the table.
        {"JsonSet", {"Encoding=UTF-8"}, "json_rows(p, source)", "[(True, ['row #'])]"},
        {"HtmlSet", {"Encoding=UTF-8"}, "html_cells(p)", "v </td><b a=\"1\"> row # <i>&amp;"},
        {"ExcelSet",
         {"FileType=Xlsx (Excel 2007)"},
         "sheets(p, source)",
         "[(True, 'visible', ['v', 'row #'])]"},
        {"ExcelSet",
         {"FileType=Xls (Excel)"},
         "sheets(p, source)",
         "[(True, 'visible', ['v', 'row #'])]"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destType + c.keys.back());
        std::string session = dir_ + "folder.ula";
        std::vector<std::string> keys = {"ConvertType=TableSetToSelectFileSet",
                                         "SourceType=TableSet",
                                         std::string("DestType=") + c.destType,
                                         "DestFolder=" + dir_ + "out" + std::to_string(++run)};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        SaveSession(session, keys, kNames);
        auto result = Run({"session=" + session, "manifest=" + dir_ + "folder.json"});
        ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
        std::string expected;
        for (size_t i = 0; i < kNames.size(); ++i)
            expected += std::to_string(i) + " Success " +
                        StrUtil::ReplaceAll(c.expected, "#", std::to_string(i)) + "\n";
        EXPECT_EQ(ManifestItems(dir_ + "folder.json", c.rows), expected);
    }
}

// Similar tables into one file: each table's row once, in the order chosen.
TEST_F(SessionNamesPg, SimilarTablesIntoOneFileReadEachTableExactly) {
    std::string session = dir_ + "similar.ula";
    SaveSession(
        session,
        {"ConvertType=TableSetToSelectFile", "SourceType=TableSet", "DestType=Csv",
         "DataFile=" + dir_ + "all.csv", "Encoding=UTF-8", "DestHeader=-1", "DestDelimiter=,"},
        kNames);
    auto result = Run({"session=" + session, "manifest=" + dir_ + "similar.json"});
    ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
    std::string expected, rows;
    for (size_t i = 0; i < kNames.size(); ++i) {
        rows += (i ? " row " : "row ") + std::to_string(i);
    }
    for (size_t i = 0; i < kNames.size(); ++i)
        expected += std::to_string(i) + " Success " + rows + "\n";
    EXPECT_EQ(ManifestItems(dir_ + "similar.json", "csv_rows(p)"), expected);
}

// A folder of PostgreSQL scripts writes each table's rows into the table of the same exact
// name in the target schema, itself of an awkward name; psql loads them all.
TEST_F(SessionNamesPg, SqlScriptsFillTheTablesOfTheExactNames) {
    const std::string target = Target();
    std::string sql = "CREATE SCHEMA " + QuoteIdent(target) + ";";
    for (const std::string& name : kNames)
        sql += "CREATE TABLE " + QuoteIdent(target) + "." + QuoteIdent(name) + " (v text, " +
               QuoteIdent(kMarkupColumn) + " text);";
    Psql(sql);
    std::string session = dir_ + "scripts.ula";
    SaveSession(session,
                {"ConvertType=TableSetToSelectFileSet", "SourceType=TableSet", "DestType=SqlSet",
                 "DestFolder=" + dir_ + "scripts", "Encoding=UTF-8", "DestDBType=PostgreSQL"},
                kNames);
    {
        // As the script options write their target schema.
        TIniFile file(session);
        WriteNameKey(file, "Unload", "DestSchema", target);
    }
    auto result = Run({"session=" + session, "manifest=" + dir_ + "scripts.json"});
    ASSERT_EQ(result.exitCode, 0) << result.err << ReadFile(dir_ + "run.log");
    std::string outputs = TestSupport::RunPython(
        "import json, sys\n"
        "for item in json.load(open(sys.argv[1]))['sessions'][0]['items']:\n"
        "    sys.stdout.write(item['output'] + '\\0')",
        {dir_ + "scripts.json"});
    for (size_t start = 0, end; (end = outputs.find('\0', start)) != std::string::npos;
         start = end + 1) {
        auto psql = TestSupport::RunProgram(
            "/usr/bin/psql",
            {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-f", outputs.substr(start, end - start)},
            {"PGCLIENTENCODING=UTF8"});
        EXPECT_EQ(psql.exitCode, 0) << psql.err;
    }
    std::string expected, query;
    for (size_t i = 0; i < kNames.size(); ++i) {
        query += std::string(i ? " UNION ALL " : "") + "SELECT " + std::to_string(i) +
                 " AS n, v, " + QuoteIdent(kMarkupColumn) + " AS m FROM " + QuoteIdent(target) +
                 "." + QuoteIdent(kNames[i]);
        expected += std::to_string(i) + "|row " + std::to_string(i) + "|<i>&amp;\n";
    }
    auto rows = TestSupport::RunProgram("/usr/bin/psql",
                                        {"-X", "-q", "-A", "-t", "-c", query + " ORDER BY n"},
                                        {"PGCLIENTENCODING=UTF8"});
    EXPECT_EQ(rows.out, expected) << rows.err;
}
