#pragma once
// The Excel areas: the sheet, the existing-workbook switch and the rows per sheet of the
// one-file page, and the folder, file type and rows per sheet of the tables-to-files page.
#include <string>

#include "ui/wizard/UWizardControllers.h"

class QGroupBox;
class QRadioButton;
struct TWorkbookReportOptions;

// The XLSX looks group of both Excel pages: offered for XLSX files only, the zone while typed
// cells are chosen; a new page shows the looks of new sessions.
struct TXlsxLooksControls {
    QGroupBox* Group = nullptr;
    QCheckBox* TypedCells = nullptr;
    QLineEdit* TimeZone = nullptr;
    QCheckBox* HeaderStyle = nullptr;
    QCheckBox* ColumnWidths = nullptr;
    QCheckBox* RunInfo = nullptr;

    void AttachTo(QWidget* page);
    // Shows the new-session looks and keeps the zone's box following the typed cells.
    void Start();
    void Enable(bool xlsx);
    void Show(const TWorkbookReportOptions& looks);
    void Read(TWorkbookReportOptions& looks) const;
    // A zone the run would refuse is named before the run, while the box is in use.
    bool CheckZone() const;
};

class TExcelExportUIPackage : public TUIPackage {
public:
    void AttachTo(QWidget* page) override;
    QCheckBox* ReplaceFile = nullptr;
    QComboBox* SheetName = nullptr;
    QPushButton* NewSheet = nullptr;
    QSpinBox* RecordsPerSheet = nullptr;
    TXlsxLooksControls Looks;
};

// The replace box and the sheet box report their changes; the rows per sheet are checked
// against the sheet limit of the current file's format. The XLSX looks are offered for XLSX
// files only, the zone while typed cells are chosen.
class TExcelExportView : public TDataConvertView {
public:
    explicit TExcelExportView(TExcelExportUIPackage& package);
    // The entry equal to `name`, or the first, when the list has entries; else the text.
    void ChooseSheet(const std::string& name);
    void SetFileName(const std::string& fileName);
    const std::string& FileName() const { return CurrentFile; }
    bool CheckInput() override;
    TExcelExportUIPackage& Package;

private:
    void CheckRecords();
    std::string CurrentFile;
};

class TExcelExportController : public TFileExportController {
public:
    void CreateView() override;
    void ViewToOptions() override;
    void OptionsToView() override;
    // Lists the sheets of an existing workbook and sets the rows per sheet of its format.
    void FileNameChanged(const std::string& fileName) override;
    void SourceOptionsChanged(TSourceOptions& source) override;

private:
    TExcelExportView& ExcelView() const { return static_cast<TExcelExportView&>(*View()); }
};

class TExcelFolderContainUIPackage : public TUIPackage {
public:
    void AttachTo(QWidget* page) override;
    QLineEdit* FolderBox = nullptr;
    QPushButton* FolderBrowse = nullptr;
    QComboBox* EncodingBox = nullptr;
    QGroupBox* FileType = nullptr;
    QRadioButton* XlsType = nullptr;
    QRadioButton* XlsxType = nullptr;
    QSpinBox* RecordsPerSheet = nullptr;
    TXlsxLooksControls Looks;
};

// Every control reports its change; a file type sets the rows per sheet to its sheet limit
// and offers the XLSX looks or not.
class TExcelFolderContainView : public TDataConvertView {
public:
    explicit TExcelFolderContainView(TExcelFolderContainUIPackage& package);
    std::string FileType() const;
    // Chooses the type and sets the rows per sheet to its limit, reporting nothing.
    void ChooseFileType(const std::string& type);
    bool CheckInput() override;
    TExcelFolderContainUIPackage& Package;

private:
    void SetRecordsQuietly(int value);
};

class TExcelFolderContainController : public TDestSetContainController {
public:
    void CreateView() override;
    void ViewToOptions() override;
    void OptionsToView() override;

private:
    TExcelFolderContainView& FolderView() const {
        return static_cast<TExcelFolderContainView&>(*View());
    }
};
