#pragma once
// The text format area of the text pages: delimiter, quote, header line and line breaks.
#include <string>

#include "ui/wizard/UWizardControllers.h"

class TTxtExportUIPackage : public TUIPackage {
public:
    void AttachTo(QWidget* page) override;
    QComboBox* Delimiter = nullptr;
    QPushButton* DelimiterCustom = nullptr;
    QComboBox* Quote = nullptr;
    QPushButton* QuoteCustom = nullptr;
    QCheckBox* Header = nullptr;
    QCheckBox* ReplaceCRLF = nullptr;
};

// Its controls report no change: nothing else on the wizard depends on them. The delimiter
// and quote are remembered for the next text page from the moment the view goes.
class TTxtExportView : public TDataConvertView {
public:
    explicit TTxtExportView(TTxtExportUIPackage& package);
    ~TTxtExportView() override;
    // "txt", "csv" or "tsv", decided by the delimiter the page was opened with.
    const std::string& FileExt() const { return Extension; }
    TTxtExportUIPackage& Package;

private:
    std::string Extension;
};

class TTxtExportController : public TFileExportController {
public:
    void CreateView() override;
    void ViewToOptions() override;
    void OptionsToView() override;
    void SourceOptionsChanged(TSourceOptions& source) override;

private:
    TTxtExportView& TextView() const { return static_cast<TTxtExportView&>(*View()); }
};

// Appends `text` to the box's list unless an entry equals it, and selects that entry.
void AddChoice(QComboBox& box, const QString& text);
