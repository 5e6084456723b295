#pragma once
// The wizard pages: a step panel, a work area with controls found by name, and a bottom bar.
// The wizard sets the callbacks; every way of closing a page (Cancel, close box, Escape)
// goes through OnClose, so the wizard alone decides how its pages end.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class TTaskSession;

using TStepList = std::vector<std::pair<std::string, std::string>>;  // name = comment

class TWizardDlg : public QDialog {
public:
    explicit TWizardDlg(const QString& name);

    std::function<void()> OnBack;
    std::function<void()> OnNext;
    std::function<void()> OnClose;

    // The whole step list with this page's own step marked; the caption is the step's name.
    void SetSteps(const TStepList& steps, int current);
    QPushButton& BackButton() const { return *Back; }
    QPushButton& NextButton() const { return *Next; }
    QPushButton& CancelButton() const { return *Cancel; }
    // Drops every callback (the wizard that set them is going away).
    void Detach();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QVBoxLayout* Work;  // the work area
    QBoxLayout* Bar;    // the bottom bar
    QListWidget* Steps;
    QPushButton* Back;
    QPushButton* Next;
    QPushButton* Cancel;
};

class TSummaryDlg : public TWizardDlg {
public:
    using TWizardDlg::TWizardDlg;
    virtual void ShowSummary(TTaskSession& session) = 0;
};

class TConvertDlg : public TWizardDlg {
public:
    explicit TConvertDlg(const QString& name);

    virtual void SetRunning();
    virtual void SetIdle();

    // "Close" closes the page like Cancel (OnClose); "Stop" runs OnStop, then the page adds
    // its own "Stopped" line and enables "Close".
    std::function<void()> OnStop;
    std::function<void()> OnSaveSession;
    std::function<void()> OnView;
    void Detach();
};

// Source pages.
class TOpenTableDlg : public TWizardDlg {
public:
    TOpenTableDlg();
};

class TOpenQueryDlg : public TWizardDlg {
public:
    TOpenQueryDlg();
};

class TSelectSourceDBSchemaDlg : public TWizardDlg {
public:
    TSelectSourceDBSchemaDlg();
};

// A destination page: the file box (one-file pages) or the folder box (folder pages), the
// encoding, the named area of the format controls and the columns map.
class TSaveFileDlg : public TWizardDlg {
public:
    // The browse settings of the file box: default extension and filter.
    const QString& DefaultExt() const { return DefaultExtension; }
    const QString& Filter() const { return FilterText; }
    bool IsFolderPage() const { return FolderPage; }

protected:
    TSaveFileDlg(const QString& name, bool folderPage, bool encoding, bool numericColumn);
    void SetBrowse(const QString& defaultExt, const QString& filter);
    QGridLayout* FormatArea;  // "grpFormat"

private:
    bool FolderPage;
    QString DefaultExtension;
    QString FilterText;
};

// The text pages are told their file type: "Txt", "Csv" or "Tsv".
class TSaveTxtDlg : public TSaveFileDlg {
public:
    TSaveTxtDlg();
    void SetFileType(const std::string& type);

protected:
    TSaveTxtDlg(const QString& name, bool folderPage);
};
class TSaveTxtSetDlg : public TSaveTxtDlg {
public:
    TSaveTxtSetDlg();
};
class TSaveExcelDlg : public TSaveFileDlg {
public:
    TSaveExcelDlg();
};
class TSaveExcelSetDlg : public TSaveFileDlg {
public:
    TSaveExcelSetDlg();
};
class TSaveXmlDlg : public TSaveFileDlg {
public:
    TSaveXmlDlg();
};
class TSaveXmlSetDlg : public TSaveFileDlg {
public:
    TSaveXmlSetDlg();
};
class TSaveJsonDlg : public TSaveFileDlg {
public:
    TSaveJsonDlg();
};
class TSaveJsonSetDlg : public TSaveFileDlg {
public:
    TSaveJsonSetDlg();
};
class TSaveParquetDlg : public TSaveFileDlg {
public:
    TSaveParquetDlg();
};
class TSaveParquetSetDlg : public TSaveFileDlg {
public:
    TSaveParquetSetDlg();
};
class TSaveHtmlDlg : public TSaveFileDlg {
public:
    TSaveHtmlDlg();
};
class TSaveFileSetDlg : public TSaveFileDlg {
public:
    TSaveFileSetDlg();
};
class TSaveSqlDlg : public TSaveFileDlg {
public:
    TSaveSqlDlg();
};
class TSaveSqlSetDlg : public TSaveFileDlg {
public:
    TSaveSqlSetDlg();
};

class TItemMapDlg : public TWizardDlg {
public:
    TItemMapDlg();
};

class TSimpleSummaryDlg : public TSummaryDlg {
public:
    TSimpleSummaryDlg();
    // What the run will do (RunSummaryLines), one line per line; kept up to date while the
    // page's own row range and errors allowed change.
    void ShowSummary(TTaskSession& session) override;

private:
    TTaskSession* Shown = nullptr;
};

class TOutputDlg : public TConvertDlg {
public:
    TOutputDlg();

protected:
    explicit TOutputDlg(const QString& name);
};

class TOutputAllDlg : public TOutputDlg {
public:
    TOutputAllDlg();
};

// The page of an item word and page kind ("Source", "SourceSet", "Dest", "DestSet",
// "Summary", "Convert"); any other pair raises "Error ItemType/DlgType: <word>/<kind>".
std::unique_ptr<TWizardDlg> CreateWizardPage(const std::string& itemWord, const std::string& kind);
