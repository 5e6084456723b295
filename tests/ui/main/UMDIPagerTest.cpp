// The tabbed workspace with plain child windows: which tab is active after a close, tab
// renaming, the strip's visibility, and a child that cannot be made.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QVBoxLayout>

#include "platform/UExceptions.h"
#include "ui/main/UMDIPager.h"
#include "ui/support/UUiTest.h"

namespace {

// Runs a TMDIPager on a bare window and checks after each command that the tab strip and the MDI
// area still agree. Children are plain widgets whose captions are lettered by position, so a
// caption tells which child is meant. Tab commands take the route of a right-click: a context menu
// event, then the popup's action. The cases of a loop share one pager and therefore end with
// CloseAll, which gives the next case an empty strip.
class UiPager : public TUiTest {
protected:
    void SetUp() override {
        TUiTest::SetUp();
        window_ = std::make_unique<QWidget>();
        window_->setObjectName("PagerHost");
        tabs_ = new QTabBar;
        area_ = new QMdiArea;
        auto* layout = new QVBoxLayout(window_.get());
        layout->addWidget(tabs_);
        layout->addWidget(area_);
        pager_ = std::make_unique<TMDIPager>(*window_, *area_, *tabs_);
        window_->resize(600, 400);
        window_->show();
    }
    void TearDown() override {
        // The pager was built on references to the window, the area and the strip, so it has to go
        // before the window that owns them.
        pager_.reset();
        window_.reset();
        TUiTest::TearDown();
    }

    // Adds children captioned " a", " b", ...
    void AddChildren(int count) {
        for (int i = 0; i < count; ++i) {
            // The letter follows the number of open pages: three calls on an empty pager give "
            // a", " b" and " c", and after CloseAll the letters start at " a" again.
            QString caption = QString(" ") + QChar('a' + pager_->PageCount());
            pager_->AddChild([] { return new QWidget; }, caption);
        }
    }
    QString ActiveChildCaption() const {
        QMdiSubWindow* active = area_->activeSubWindow();
        return active ? active->windowTitle() : QString();
    }
    QMdiSubWindow* ChildCaptioned(const QString& caption) const {
        for (QMdiSubWindow* child : area_->subWindowList())
            if (child->windowTitle() == caption) return child;
        return nullptr;
    }
    // Right-clicks the tab, then chooses the popup item.
    void ChooseFromTabMenu(int index, const char* item) {
        // The position inside the event is what tells the strip which tab was meant.
        QPoint position = tabs_->tabRect(index).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, tabs_->mapToGlobal(position));
        QApplication::sendEvent(tabs_, &event);
        QMenu& menu = pager_->TabMenu();
        EXPECT_TRUE(menu.isVisible());
        // The popup is still open when the event call returns. It is hidden first, and the action
        // is then triggered directly, so no open menu is left over a dialog that the action may
        // show.
        menu.hide();
        Find<QAction>(menu, item).trigger();
    }

    std::unique_ptr<QWidget> window_;
    QTabBar* tabs_ = nullptr;
    QMdiArea* area_ = nullptr;
    std::unique_ptr<TMDIPager> pager_;
};

}  // namespace

TEST_F(UiPager, ClosingATabActivatesTheOneBeforeItOrTheLastAfterTheFirst) {
    struct Case {
        int closed;
        const char* active;
    };
    // With " a", " b", " c" open, closing index 1 activates " a" and closing index 2 activates "
    // b". Index 0 has no tab before it, so the choice goes to the last one, " c".
    for (const Case& c : {Case{0, " c"}, Case{1, " a"}, Case{2, " b"}}) {
        SCOPED_TRACE(c.closed);
        AddChildren(3);
        ChooseFromTabMenu(c.closed, "actTabClose");
        ASSERT_EQ(tabs_->count(), 2);
        EXPECT_EQ(tabs_->tabText(tabs_->currentIndex()).toStdString(), c.active);
        EXPECT_EQ(ActiveChildCaption().toStdString(), c.active);
        EXPECT_EQ(ChildCaptioned(QString(" ") + QChar('a' + c.closed)), nullptr);
        pager_->CloseAll();
        EXPECT_EQ(tabs_->count(), 0);
        EXPECT_FALSE(tabs_->isVisible()) << "the strip hides without tabs";
    }
    // Choosing a tab brings its child to the front.
    AddChildren(3);
    tabs_->setCurrentIndex(0);
    EXPECT_EQ(ActiveChildCaption().toStdString(), " a");
}

TEST_F(UiPager, RenamingATabRenamesItsChildUnlessTheNameIsBlank) {
    struct Case {
        const char* typed;  // null: the dialog is cancelled
        const char* caption;
    };
    // Three spaces count as blank and keep " b", yet " x " is taken over with its spaces: the test
    // for blank does not trim the name that is used.
    const Case cases[] = {{"   ", " b"}, {" x ", " x "}, {"Sales", "Sales"}, {nullptr, " b"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "cancelled");
        AddChildren(3);
        QString shownName;
        // Registered before the menu is used, because the rename dialog opens while the action
        // runs.
        WhenShown("TabRenameDlg", [&](QWidget& dialog) {
            shownName = Find<QLineEdit>(dialog, "edNewName").text();
            if (!c.typed) return Click(Find(dialog, "btnCancel"));
            Find<QLineEdit>(dialog, "edNewName").setText(c.typed);
            Click(Find(dialog, "btnOK"));
        });
        ChooseFromTabMenu(1, "actTabRename");
        EXPECT_EQ(shownName.toStdString(), " b");
        EXPECT_EQ(tabs_->tabText(1).toStdString(), c.caption);
        EXPECT_NE(ChildCaptioned(c.caption), nullptr);
        pager_->CloseAll();
    }
}

TEST_F(UiPager, AChildThatCannotBeMadeIsReportedAndChangesNothing) {
    AddChildren(1);
    // The exception from the factory stays inside AddChild, which returns null. The checks below
    // want the one earlier child alone in both the strip and the area, and a single error dialog
    // carrying the exception's text.
    EXPECT_EQ(pager_->AddChild([]() -> QWidget* { throw EVellmarError("no memory"); }, " z"),
              nullptr);
    EXPECT_EQ(tabs_->count(), 1);
    EXPECT_EQ(area_->subWindowList().size(), 1);
    ASSERT_EQ(Dialogs().Asked().size(), 1u);
    EXPECT_EQ(Dialogs().Asked()[0].title, "System Error");
    EXPECT_NE(Dialogs().Asked()[0].text.find("no memory"), std::string::npos);
}
