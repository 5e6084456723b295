/*
 * Prepares the tables of the map and summary tests once per test program, after the wizard
 * fixture's own set-up, and writes a wizard's session to a file.
 */
#include "ui/wizard/maps/UMapsTestSupport.h"

#include "session/UConvertSession.h"
#include "support/UPgTestSupport.h"

void TMapsTest::SetUp() {
    TWizardTest::SetUp();
    // After a skipped or failed base set-up there may be no database to fill.
    if (IsSkipped() || HasFatalFailure()) return;
    static bool made = false;
    // A second CREATE SCHEMA would fail, so later tests reuse the tables. The flag is set last,
    // after the statements have gone through.
    if (made) return;
    PgTest::Exec(
        {"CREATE SCHEMA maps",
         "CREATE TABLE maps.odd (\"order.date\" date, \"c:\\x\" text, plain int)",
         "INSERT INTO maps.odd VALUES ('2020-01-02', 'x', 12), ('2021-03-04', 'y', 7)",
         "CREATE TABLE maps.wide (a int, b int, c int, d int, e int)",
         "CREATE TABLE maps.abc (a int, b text, c text)",
         "INSERT INTO maps.abc VALUES (1, 'x', 'y')",
         "CREATE TABLE maps.gone (a int, b int, c int)",
         "CREATE TABLE maps.people (id int, name text, city text)",
         "INSERT INTO maps.people SELECT i, 'n' || i, 'c' || i FROM generate_series(1, 20) i",
         "CREATE SCHEMA mapset", "CREATE TABLE mapset.m1 (id int, name text, extra text)",
         "INSERT INTO mapset.m1 VALUES (1, 'a', 'x'), (2, 'b', 'y')",
         "CREATE TABLE mapset.m2 (id int, name text, extra text)",
         "INSERT INTO mapset.m2 VALUES (3, 'c', 'z')"},
        Database());
    made = true;
}

void TMapsTest::SaveSession(TConvertWizard& wizard, const std::string& file) {
    // The pages are saved first, or the file would lack their latest values.
    wizard.Configuration().FormMapper().SaveAll();
    wizard.Session().SaveToFile(file);
}
