#pragma once
// The SQL area: target database kind, table, convert mode and update key. The folder page
// has the database kind only; its view keeps the other values.
#include <string>

#include "ui/wizard/UWizardControllers.h"

class TSqlExportUIPackage : public TUIPackage {
public:
    void AttachTo(QWidget* page) override;
    QComboBox* DBType = nullptr;
    QLineEdit* Table = nullptr;        // one-file page only
    QComboBox* Mode = nullptr;         // one-file page only
    QLabel* UpdateKeyLabel = nullptr;  // one-file page only
    QLineEdit* UpdateKey = nullptr;    // one-file page only
    QTableWidget* Fields = nullptr;    // the columns map
};

// Only the database kind reports its change. The update key shows for the modes that need
// one.
class TSqlExportView : public TDataConvertView {
public:
    explicit TSqlExportView(TSqlExportUIPackage& package);
    std::string TableName() const;
    // Sets the table and starts over with "Insert".
    void SetTableName(const std::string& name);
    std::string Mode() const;
    void SetMode(const std::string& mode);
    std::string UpdateKey() const;
    void SetUpdateKey(const std::string& key);
    bool CheckInput() override;
    TSqlExportUIPackage& Package;

private:
    void DBTypeChosen();
    bool NeedsUpdateKey() const;
    void ShowUpdateKey();
    // An included row of the columns map has exactly this destination name.
    bool IsIncludedColumn(const QString& name) const;
    std::string KeptTable;
    std::string KeptMode = "insert";
    std::string KeptUpdateKey;
};

class TSqlExportController : public TFileExportController {
public:
    void CreateView() override;
    void ViewToOptions() override;
    void OptionsToView() override;
    void SourceOptionsChanged(TSourceOptions& source) override;

private:
    TSqlExportView& SqlView() const { return static_cast<TSqlExportView&>(*View()); }
};
