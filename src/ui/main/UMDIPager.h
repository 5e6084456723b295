#pragma once
// The tabbed workspace: child windows in an MDI area, one tab per child in a strip of our
// own above it. A tab and its child know each other only through a serial tag the pager
// gives both (asking Qt for a native window id would make every child a native window).
#include <QDialog>
#include <QMenu>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QTabBar;

// "Rename Tab Name": the current name and an edit box prefilled with it.
class TTabRenameDlg : public QDialog {
public:
    explicit TTabRenameDlg(QWidget* parent);
    // Shows the dialog modally; the typed name when it was accepted with OK.
    std::optional<QString> AskNewName(const QString& current);

private:
    QLabel* current_;
    QLineEdit* newName_;
};

class TMDIPager : public QObject {
public:
    TMDIPager(QWidget& mainWindow, QMdiArea& area, QTabBar& tabs);

    // Makes a child window with `create` and gives it a tab; null when making it failed,
    // which the "System Error" box reports (the workspace stays as it was).
    QWidget* AddChild(const std::function<QWidget*()>& create, const QString& caption);
    void ActivatePage(int index);
    int PageCount() const;
    // Asks every child to close, last to first.
    void CloseAll();

    QTabBar& Tabs() const { return tabs_; }
    // The tab strip's popup: "Close" and "Rename".
    QMenu& TabMenu() { return menu_; }
    TTabRenameDlg& RenameDialog() { return renameDlg_; }
    // Runs after a tab was added or removed.
    std::function<void()> OnPagesChanged;

private:
    QMdiSubWindow* ChildOfTab(int index) const;
    int TabOfTag(int tag) const;
    void TabChanged(int index);
    void TabRightClicked(const QPoint& position);
    void CloseChosen();
    void RenameChosen();
    void ChildClosed(int tag);

    QWidget& mainWindow_;
    QMdiArea& area_;
    QTabBar& tabs_;
    QMenu menu_;
    int rightClickedTab_ = -1;
    TTabRenameDlg renameDlg_;
    int nextTag_ = 1;
    bool removingTab_ = false;
};
