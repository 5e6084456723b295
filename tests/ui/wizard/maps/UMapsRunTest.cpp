// Sessions made in the wizard with a column selection, renamed columns and a row range, run
// by the program without windows and read back with Python's csv reader.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "support/UPgTestSupport.h"
#include "support/UTestSupport.h"
#include "ui/wizard/maps/UMapsTestSupport.h"

namespace {

using UiColumnsMapRun = TMapsTest;

// The rows of a CSV file as the page's default quote "'" and delimiter "," read them, one
// text per row with "|" between values.
std::string CsvRows(const std::string& path) {
    // Opening with newline='' leaves the line ends to the csv module, as it requires. Each print
    // ends its row with one "\n", so the expected texts end with a line break too.
    TestSupport::TRunResult read = TestSupport::RunProgram(
        "/usr/bin/python3",
        {"-c",
         "import csv,sys\n"
         "for row in csv.reader(open(sys.argv[1], newline=''), quotechar=\"'\"):\n"
         "    print('|'.join(row))\n",
         path});
    // Without the throw, an unreadable file would be compared as an empty text and the reason
    // would be lost.
    if (read.exitCode != 0) throw std::runtime_error(read.err);
    return read.out;
}

// The rows of a statement as psql gives them, "|" between values.
std::string PsqlRows(const std::string& database, const std::string& sql) {
    // -X ignores the user's psqlrc, -A and -t drop alignment, headings and the row count, and -F
    // sets the separator. The output then has the same shape as that of CsvRows, and the two can
    // be compared as plain strings.
    TestSupport::TRunResult rows =
        TestSupport::RunProgram("psql", {"-X", "-A", "-t", "-F", "|", "-d", database, "-c", sql});
    if (rows.exitCode != 0) throw std::runtime_error(rows.err);
    return rows.out;
}

// The directory must end with a slash, since the log name is appended directly. An ASSERT in here
// leaves only this helper: the test is marked as failed, but the caller goes on to its own checks.
void RunSession(const std::string& database, const std::string& session, const std::string& dir) {
    std::vector<std::string> args = PgTest::LogonParams(database);
    args.push_back("session=" + session);
    args.push_back("logfile=" + dir + "run.log");
    TestSupport::TRunResult run = TestSupport::RunVellmar(args);
    // On failure the message carries the error output and the run's log, which is where the cause
    // can be seen.
    ASSERT_EQ(run.exitCode, 0) << run.err << TestSupport::ReadFile(dir + "run.log");
}

}  // namespace

TEST_F(UiColumnsMapRun, RenamedColumnsWithoutTheExcludedOneForRowsSixToFifteen) {
    SetCurrentSchema("maps");
    std::string dir = TestSupport::ScratchDir();
    std::string output = dir + "people.csv";
    auto wizard = Make("TableToSelectFile", "Csv");
    Walk(*wizard, [&] {
        Choose(Find(*wizard->SourcePage(), "cbbSourceTable"), "people");
        Click(wizard->SourcePage()->NextButton());
        TWizardDlg& dest = *wizard->DestPage();
        Type(Find(dest, "edtDataFile"), QString::fromStdString(output));
        Find<QCheckBox>(dest, "chkHeader").setChecked(true);
        auto& grid = Find<QTableWidget>(dest, "grdFields");
        ASSERT_EQ(grid.rowCount(), 3);
        // The grid has one row for each source column, here id, name and city. Column 2 holds the
        // name written to the file and column 0 says whether the column is written at all.
        grid.item(0, 2)->setText("ident");
        grid.item(1, 2)->setText("full_name");
        grid.item(2, 0)->setCheckState(Qt::Unchecked);
        Click(dest.NextButton());
        QWidget& summary = *wizard->SummaryPage();
        ASSERT_EQ(Shown(*wizard), &summary);
        // Skipping 5 rows and taking 10 gives rows 5 + 1 = 6 to 5 + 10 = 15. The table's ids run
        // from 1 to 20, so the range leaves out rows at both ends.
        Choose(Find(summary, "cbbConvertRows"), "Part");
        Find<QSpinBox>(summary, "edtConvertRows").setValue(10);
        Find<QSpinBox>(summary, "edtSkipRows").setValue(5);
    });
    SaveSession(*wizard, dir + "people.uld");
    RunSession(Database(), dir + "people.uld", dir);
    // The header comes from the new names, the rows from the database, so the values are checked
    // against psql and not against a copied list.
    EXPECT_EQ(
        CsvRows(output),
        "ident|full_name\n" +
            PsqlRows(Database(), "select id, name from maps.people where id between 6 and 15"));
}

TEST_F(UiColumnsMapRun, MappedAndRenamedColumnsGoIntoTheFileOfEveryChosenTable) {
    SetCurrentSchema("mapset");
    std::string dir = TestSupport::ScratchDir();
    std::string folder = dir + "out";
    auto wizard = Make("TableSetToSelectFileSet", "CsvSet");
    Walk(*wizard, [&] {
        Click(wizard->SourcePage()->NextButton());
        TWizardDlg& dest = *wizard->DestPage();
        Type(Find(dest, "edtDataFolder"), QString::fromStdString(folder));
        Find<QCheckBox>(dest, "chkHeader").setChecked(true);
        // One column map serves both tables, m1 and m2, which have the same three columns.
        Find<QCheckBox>(dest, "cbMapColumns").setChecked(true);
        auto& grid = Find<QTableWidget>(dest, "grdFields");
        ASSERT_EQ(grid.rowCount(), 3);
        // Row 1 is "name", which becomes "label", and row 2 is "extra", which is left out.
        grid.item(1, 2)->setText("label");
        grid.item(2, 0)->setCheckState(Qt::Unchecked);
        Click(dest.NextButton());
        Click(wizard->ItemMapPage()->NextButton());
        ASSERT_EQ(Shown(*wizard), wizard->SummaryPage());
    });
    SaveSession(*wizard, dir + "mapset.ula");
    RunSession(Database(), dir + "mapset.ula", dir);
    // Both files must show the renamed column and lack the third one: a map applied only to the
    // first table would leave "name" and "extra" in m2.csv.
    EXPECT_EQ(CsvRows(folder + "/m1.csv"), "id|label\n1|a\n2|b\n");
    EXPECT_EQ(CsvRows(folder + "/m2.csv"), "id|label\n3|c\n");
}

// A script whose last statement needs the first has its columns only when it runs: the
// columns map stays empty, the page passes, and the run writes every column.
TEST_F(UiColumnsMapRun, AScriptDescribedOnlyByRunningWritesAllItsColumns) {
    std::string dir = TestSupport::ScratchDir();
    std::string output = dir + "script.csv";
    auto wizard = Make("QueryToSelectFile", "Csv");
    Walk(*wizard, [&] {
        // A temporary table exists only in the connection that made it, so the run has to send
        // both statements over the same one.
        Find<QsciScintilla>(*wizard->SourcePage(), "edtSql")
            .setText("create temp table made_here as select 1 as a, 'x' as b; "
                     "select * from made_here");
        Click(wizard->SourcePage()->NextButton());
        TWizardDlg& dest = *wizard->DestPage();
        ASSERT_EQ(Shown(*wizard), &dest);
        // No rows in the grid means nothing is known about the columns yet. Next must still lead
        // to the summary page.
        EXPECT_EQ(Find<QTableWidget>(dest, "grdFields").rowCount(), 0);
        Type(Find(dest, "edtDataFile"), QString::fromStdString(output));
        Find<QCheckBox>(dest, "chkHeader").setChecked(true);
        Click(dest.NextButton());
        ASSERT_EQ(Shown(*wizard), wizard->SummaryPage());
    });
    SaveSession(*wizard, dir + "script.uld");
    RunSession(Database(), dir + "script.uld", dir);
    // The header "a|b" can come only from the result of the run, as the wizard had no column names
    // to store.
    EXPECT_EQ(CsvRows(output), "a|b\n1|x\n");
}
