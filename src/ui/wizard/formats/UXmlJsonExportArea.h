#pragma once
// The XML area (node type, root and record names) and the JSON area (layout and array
// name). The folder pages lack the name boxes; their views keep the names as values.
#include <string>

#include "ui/wizard/UWizardControllers.h"

class TXmlExportUIPackage : public TUIPackage {
public:
    void AttachTo(QWidget* page) override;
    QComboBox* NodeType = nullptr;
    QLineEdit* RootName = nullptr;    // one-file page only
    QLineEdit* RecordName = nullptr;  // one-file page only
};

// Nothing here reports a change: the names only matter to the file written.
class TXmlExportView : public TDataConvertView {
public:
    explicit TXmlExportView(TXmlExportUIPackage& package) : Package(package) {}
    std::string RootName() const;
    std::string RecordName() const;
    void SetNames(const std::string& root, const std::string& record);
    bool CheckInput() override;
    TXmlExportUIPackage& Package;

private:
    std::string KeptRoot;
    std::string KeptRecord;
};

class TXmlExportController : public TFileExportController {
public:
    void CreateView() override;
    void ViewToOptions() override;
    void OptionsToView() override;
    void SourceOptionsChanged(TSourceOptions& source) override;

private:
    TXmlExportView& XmlView() const { return static_cast<TXmlExportView&>(*View()); }
};

class TJsonExportUIPackage : public TUIPackage {
public:
    void AttachTo(QWidget* page) override;
    QComboBox* Format = nullptr;
    QLineEdit* ArrayName = nullptr;
};

// Both controls report their changes. The array name shows only for the layout that
// names an array, and never where the page disabled it.
class TJsonExportView : public TDataConvertView {
public:
    explicit TJsonExportView(TJsonExportUIPackage& package);
    void ShowArrayName();
    bool CheckInput() override;
    TJsonExportUIPackage& Package;
};

class TJsonExportController : public TFileExportController {
public:
    void CreateView() override;
    void ViewToOptions() override;
    void OptionsToView() override;
    void SourceOptionsChanged(TSourceOptions& source) override;

private:
    TJsonExportView& JsonView() const { return static_cast<TJsonExportView&>(*View()); }
};

// Selects the entry equal to `text`; false (and the selection unchanged) when none is.
bool SelectExisting(QComboBox& box, const std::string& text);
