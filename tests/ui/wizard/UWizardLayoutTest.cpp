// How the wizard sits on the screen and answers the keyboard: one place and size for all its
// pages, kept for the next wizard; grid columns as wide as their captions with the last one
// stretched; an access key on every button of a page, none twice; Tab down a page as shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <map>

#include "support/UTestSupport.h"
#include "ui/wizard/UWizardTestSupport.h"

namespace {

class UiWizardLayout : public TWizardTest {
protected:
    // Walks a wizard from its first page to the summary, pressing Next on each.
    static void NextToSummary(TConvertWizard& wizard) {
        for (TWizardDlg* page : wizard.Pages()) {
            if (page == wizard.SummaryPage()) return;
            Click(page->NextButton());
        }
    }
};

}  // namespace

// The user moves and sizes the first page: every later page, and Back, show there; the next
// wizard opens where the last one closed.
TEST_F(UiWizardLayout, ThePagesShareOnePlaceAndSizeAndTheNextWizardOpensThere) {
    const QRect placed(140, 90, 900, 640), moved(60, 70, 820, 600);
    SetCurrentSchema("sales");
    auto first = Make("TableSetToSelectFileSet", "CsvSet");
    std::vector<QRect> seen;
    Walk(*first, [&] {
        first->SourcePage()->setGeometry(placed);
        Type(Find(*first->DestPage(), "edtDataFolder"),
             QString::fromStdString(TestSupport::ScratchDir() + "placed"));
        for (TWizardDlg* page : first->Pages()) {
            if (page == first->SummaryPage()) break;
            Click(page->NextButton());
            seen.push_back(Shown(*first)->geometry());
        }
        Click(first->SummaryPage()->BackButton());
        seen.push_back(Shown(*first)->geometry());
        Shown(*first)->setGeometry(moved);
        Click(first->ItemMapPage()->NextButton());
        Click(first->SummaryPage()->NextButton());
        ASSERT_EQ(Shown(*first), first->ConvertPage());
        seen.push_back(first->ConvertPage()->geometry());
    });
    EXPECT_EQ(seen, (std::vector<QRect>{placed, placed, placed, placed, moved}));

    for (const char* type : {"TableToSelectFile", "QueryToSelectFile"}) {
        SCOPED_TRACE(type);
        auto next = Make(type, "Csv");
        QRect shown;
        Walk(*next, [&] { shown = Shown(*next)->geometry(); });
        EXPECT_EQ(shown, moved);
    }
}

// Each grid is at least as wide per column as its captions need, the last shown column takes
// the rest of the grid, and a wider cell widens its column. (The source page's data preview
// keeps its own rule: no column wider than 200 pixels.)
TEST_F(UiWizardLayout, GridColumnsFitTheirCaptionsAndTheLastOneStretches) {
    struct TCase {
        const char* convertType;
        const char* destType;
        std::vector<std::string> grids;  // every visible grid of the pages before the summary
    } cases[] = {
        {"TableToSelectFile", "Csv", {"grdFields"}},
        {"TableSetToSelectFileSet", "JsonSet", {"grdTableList", "grdTables"}},
    };
    SetCurrentSchema("shop");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.convertType);
        auto wizard = Make(c.convertType, c.destType);
        std::vector<std::string> grids;
        Walk(*wizard, [&] {
            wizard->SourcePage()->resize(1200, 700);
            if (wizard->SourcePage()->findChild<QWidget*>("cbbSourceTable"))
                Choose(Find(*wizard->SourcePage(), "cbbSourceTable"), "customers");
            if (QWidget* file = wizard->DestPage()->findChild<QWidget*>("edtDataFile"))
                Type(*file, QString::fromStdString(TestSupport::ScratchDir() + "grids.csv"));
            if (QWidget* folder = wizard->DestPage()->findChild<QWidget*>("edtDataFolder"))
                Type(*folder, QString::fromStdString(TestSupport::ScratchDir() + "grids"));
            NextToSummary(*wizard);
            ASSERT_EQ(Shown(*wizard), wizard->SummaryPage());
            for (TWizardDlg* page : wizard->Pages()) {
                if (page == wizard->SummaryPage()) break;
                page->show();
                for (QTableWidget* grid : page->findChildren<QTableWidget*>()) {
                    std::string name = grid->objectName().toStdString();
                    if (!grid->isVisible() || name == "grdData") continue;
                    grids.push_back(name);
                    QHeaderView& header = *grid->horizontalHeader();
                    auto fits = [&] {
                        for (int col = 0; col < grid->columnCount(); ++col)
                            if (!grid->isColumnHidden(col) &&
                                header.sectionSize(col) < header.sectionSizeHint(col))
                                return false;
                        return true;
                    };
                    EXPECT_TRUE(WaitFor(fits)) << name << " clips a caption";
                    std::vector<int> shown;
                    int used = 0;
                    for (int col = 0; col < grid->columnCount(); ++col) {
                        if (grid->isColumnHidden(col)) continue;
                        shown.push_back(col);
                        used += grid->columnWidth(col);
                    }
                    EXPECT_EQ(used, grid->viewport()->width()) << name;
                    // A long cell widens its column; the stretched last one has the rest.
                    if (shown.size() < 2) continue;
                    ASSERT_GT(grid->rowCount(), 0) << name;
                    int col = shown[shown.size() - 2], before = grid->columnWidth(col);
                    grid->setItem(0, col, new QTableWidgetItem(QString(80, 'w')));
                    EXPECT_TRUE(WaitFor([&] { return grid->columnWidth(col) > before; }))
                        << name << " column " << col;
                }
            }
        });
        EXPECT_EQ(grids, c.grids);
    }
}

// Alt and a letter reach every button of a page that has a caption; no letter is taken twice.
TEST_F(UiWizardLayout, EveryPageButtonHasItsOwnAccessKey) {
    struct TCase {
        const char* convertType;
        const char* destType;
    } cases[] = {{"TableToSelectFile", "Excel"},
                 {"QueryToSelectFile", "Csv"},
                 {"TableSetToSelectFile", "Sql"},
                 {"TableSetToSelectFileSet", "XmlSet"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.convertType);
        auto wizard = Make(c.convertType, c.destType);
        for (TWizardDlg* page : wizard->Pages()) {
            std::map<int, std::string> keys;
            for (QPushButton* button : page->findChildren<QPushButton*>()) {
                QString caption = button->text();
                // Cancel answers Escape; "..." buttons open a chooser beside their box.
                if (button->isHidden() || caption == "..." || caption == "Cancel") continue;
                int key = QKeySequence::mnemonic(caption)[0].key();
                EXPECT_NE(key, 0) << page->objectName().toStdString() << ": "
                                  << caption.toStdString() << " has no access key";
                if (key == 0) continue;
                auto [at, added] = keys.emplace(key, caption.toStdString());
                EXPECT_TRUE(added) << page->objectName().toStdString() << ": "
                                   << caption.toStdString() << " and " << at->second;
            }
        }
    }
}

// Tab walks a destination page from top to bottom: the file box, the format area the page
// adds, the columns map, then the bottom bar, and round to the top; Space ticks a box it
// reached.
TEST_F(UiWizardLayout, TabGoesDownThePageAsItIsShown) {
    // The named control holding the focus (a box's own inner editor counts as the box).
    auto focused = [] {
        QWidget* widget = QApplication::focusWidget();
        while (widget && (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_")))
            widget = widget->parentWidget();
        return widget ? widget->objectName().toStdString() : std::string("none");
    };
    auto walk = [&](QWidget& from, int presses) {
        from.setFocus(Qt::TabFocusReason);
        std::vector<std::string> names;
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names.push_back(focused());
        }
        return names;
    };
    struct TCase {
        const char* destType;
        const char* file;
        std::vector<std::string> down;  // from the file box on
    } cases[] = {
        {"Excel",
         "r.xlsx",
         {"btnDataFile", "cbbSheetName", "btnNewSheet", "edtRecordsPerSheet", "chkXlsxTypedCells",
          "edtXlsxTimeZone", "chkXlsxHeaderStyle", "chkXlsxColumnWidths", "chkXlsxRunInfo",
          "grdFields"}},
        {"Csv",
         "r.csv",
         {"btnDataFile", "cbbEncoding", "cbbDelimiter", "btnDelimiterCustom", "cbbQuote",
          "btnQuoteCustom", "chkHeader", "chkReplaceCRLF", "grdFields"}},
    };
    SetCurrentSchema("shop");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.destType);
        auto wizard = Make("TableToSelectFile", c.destType);
        Walk(*wizard, [&] {
            Choose(Find(*wizard->SourcePage(), "cbbSourceTable"), "customers");
            Click(wizard->SourcePage()->NextButton());
            TWizardDlg& dest = *wizard->DestPage();
            ASSERT_EQ(Shown(*wizard), &dest);
            dest.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dest));
            QWidget& file = Find(dest, "edtDataFile");
            Type(file, QString::fromStdString(TestSupport::ScratchDir() + c.file));
            EXPECT_EQ(walk(file, static_cast<int>(c.down.size())), c.down);
            EXPECT_EQ(walk(Find(dest, "btnSelectAll"), 5),
                      (std::vector<std::string>{"btnSelectNone", "btnBack", "btnNext", "btnCancel",
                                                "edtDataFile"}));
            if (std::string(c.destType) != "Excel") return;
            auto& runInfo = Find<QCheckBox>(dest, "chkXlsxRunInfo");
            const bool before = runInfo.isChecked();
            runInfo.setFocus(Qt::TabFocusReason);
            QTest::keyClick(&runInfo, Qt::Key_Space);
            EXPECT_NE(runInfo.isChecked(), before);
        });
    }
}
