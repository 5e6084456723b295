#pragma once
// The text format area of the text pages: delimiter, quote, header line and line breaks.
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

// Its controls report no change: nothing else on the wizard depends on them.
class TTxtExportView : public TDataConvertView {
public:
    explicit TTxtExportView(TTxtExportUIPackage& package) : Package(package) {}
    TTxtExportUIPackage& Package;
};

class TTxtExportController : public TFileExportController {
public:
    void CreateView() override;
    void ViewToOptions() override;
    void OptionsToView() override;

private:
    TTxtExportView& TextView() const { return static_cast<TTxtExportView&>(*View()); }
};
