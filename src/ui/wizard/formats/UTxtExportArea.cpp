#include "ui/wizard/formats/UTxtExportArea.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "ui/UQtText.h"
#include "writers/UTxtExportOptions.h"

void TTxtExportUIPackage::AttachTo(QWidget* page) {
    PageWidget = page;
    Delimiter = Require<QComboBox>(page, "cbbDelimiter");
    DelimiterCustom = Require<QPushButton>(page, "btnDelimiterCustom");
    Quote = Require<QComboBox>(page, "cbbQuote");
    QuoteCustom = Require<QPushButton>(page, "btnQuoteCustom");
    Header = Require<QCheckBox>(page, "chkHeader");
    ReplaceCRLF = Require<QCheckBox>(page, "chkReplaceCRLF");
}

void TTxtExportController::CreateView() {
    ViewObject = std::make_unique<TTxtExportView>(dynamic_cast<TTxtExportUIPackage&>(*Container()));
}

void TTxtExportController::ViewToOptions() {
    auto& options = OptionsAs<TTxtExportOptions>();
    TTxtExportUIPackage& controls = TextView().Package;
    options.DestDelimiter = ToStdString(controls.Delimiter->currentText());
    options.DestQuotedBy = ToStdString(controls.Quote->currentText());
    options.DestHeader = controls.Header->isChecked();
    options.DestReplaceCRLF = controls.ReplaceCRLF->isChecked();
    // The pages have no boxes for these: numbers are always quoted like text, and no
    // delimiter trails a line.
    options.DestQuotedNumber = true;
    options.DestTrailing = false;
}

void TTxtExportController::OptionsToView() {
    auto& options = OptionsAs<TTxtExportOptions>();
    TTxtExportUIPackage& controls = TextView().Package;
    Quietly([&] {
        controls.Delimiter->setCurrentText(ToQString(options.DestDelimiter));
        controls.Quote->setCurrentText(ToQString(options.DestQuotedBy));
        controls.Header->setChecked(options.DestHeader);
        controls.ReplaceCRLF->setChecked(options.DestReplaceCRLF);
    });
}
