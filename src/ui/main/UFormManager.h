#pragma once
// The managers of the main window's child windows, one layer per product line: the tabbed
// workspace (TMDIFormManager), the log viewer and task list (TConvertFormManager) and the
// query windows (TDBConvertFormManager).
#include <memory>
#include <string>

#include "ui/main/UMDIPager.h"

class QMdiArea;
class QTabBar;
class QWidget;
class TDBObjectFactory;

class TFormManager {
public:
    virtual ~TFormManager() = default;
    virtual void ActivateChild(int index) = 0;
    virtual int ChildCount() const = 0;
    // Asks every child window to close, last to first.
    virtual void CloseAllChildren() = 0;
};

class TMDIFormManager : public TFormManager {
public:
    TMDIFormManager(QWidget& mainWindow, QMdiArea& area, QTabBar& tabs);
    void ActivateChild(int index) override { pager_->ActivatePage(index); }
    int ChildCount() const override { return pager_->PageCount(); }
    void CloseAllChildren() override { pager_->CloseAll(); }
    TMDIPager& Pager() const { return *pager_; }

protected:
    QWidget& mainWindow_;

private:
    std::unique_ptr<TMDIPager> pager_;
};

class TConvertFormManager : public TMDIFormManager {
public:
    using TMDIFormManager::TMDIFormManager;
    // The list of scheduled tasks, modal.
    void ShowTaskScheduler();
    // "Log": the in-memory log as it is now, modal.
    void ShowLogViewer();
};

class TDBConvertFormManager : public TConvertFormManager {
public:
    TDBConvertFormManager(QWidget& mainWindow, QMdiArea& area, QTabBar& tabs,
                          TDBObjectFactory* factory);
    // An empty query window, tab " Query".
    void NewQueryWindow();
    // A query window holding the file's text, tab " " + the file name.
    void OpenSqlFileWindow(const std::string& fileName);
    // A query window that runs the statement at once, tab " " + the statement.
    void OpenQueryAndRun(const std::string& sql);

private:
    // The new query window, or null when it could not be made (already reported).
    QWidget* AddQueryWindow(const std::string& caption);

    TDBObjectFactory* factory_;
};

// The main window's workspace: the form manager and nothing else.
class TWorkspace {
public:
    explicit TWorkspace(TDBConvertFormManager& formManager) : formManager_(formManager) {}
    TDBConvertFormManager& FormManager() const { return formManager_; }

private:
    TDBConvertFormManager& formManager_;
};
