#pragma once
// The item map page of the tables-to-files wizard: the chosen tables that become files,
// each with a "..." button that shows the table's rows.
#include <functional>
#include <string>
#include <vector>

#include "ui/wizard/UWizardControllers.h"

class TConvertTypeOptions;
class TItemMapSourceColumnOptions;

// The item map of the one-to-one and many-to-one wizards has no controls.
class TNullItemMapUIPackage : public TPartUIPackage {};

class TItemMapSourceColumnView : public TDataConvertView {
public:
    enum TColumn { Include, Name };

    explicit TItemMapSourceColumnView(TItemMapUIPackage& package);
    // "please select items" when no row is included.
    bool CheckInput() override;
    // One included row per name.
    virtual void Fill(const std::vector<std::string>& names);
    int RowCount() const;
    bool Included(int row) const;
    void SetIncluded(int row, bool on);
    std::string ItemName(int row) const;

protected:
    TItemMapUIPackage& Package;
};

// Tables: no "Include" column or buttons, and a "..." in each name cell.
class TTableItemMapSourceColumnView : public TItemMapSourceColumnView {
public:
    using TViewData = std::function<void(const std::string& table)>;
    TTableItemMapSourceColumnView(TItemMapUIPackage& package, TViewData viewData);
    void Fill(const std::vector<std::string>& names) override;

private:
    TViewData ViewData;
};

class TItemMapSourceColumnController : public TDataConvertController {
public:
    void CreateView() override;
    // The included rows, in grid order, become the map's items.
    void ViewToOptions() override;
    // Fills an empty grid from the loaded items, else includes the rows they name.
    void OptionsToView() override;
    // One row per chosen item of the source set.
    void Rebuild();

protected:
    TItemMapSourceColumnOptions& ColumnOptions() const;
    TItemMapSourceColumnView& ColumnView() const {
        return static_cast<TItemMapSourceColumnView&>(*View());
    }
};

class TTableItemMapSourceColumnController : public TItemMapSourceColumnController {
public:
    void CreateView() override;
    // The table's rows in the data viewer, read with the catalogue's statement for the
    // session's schema.
    void ShowTableData(const std::string& table);
};

// Hides "Destination Item" and "Fields" as its switches say; stores nothing for files.
class TFileItemMapDestColumnView : public TDataConvertView {
public:
    TFileItemMapDestColumnView(TItemMapUIPackage& package, bool hideDest, bool hideFields);
};

class TItemMapDestColumnController : public TDataConvertController {};

class TFileItemMapDestColumnController : public TItemMapDestColumnController {
public:
    // The two display switches: hide "Destination Item", hide "Fields".
    TFileItemMapDestColumnController(bool hideDest, bool hideFields)
        : HideDest(hideDest), HideFields(hideFields) {}
    void CreateView() override;

private:
    bool HideDest;
    bool HideFields;
};

class TNullItemMapFiledsConfigColumnController : public TDataConvertController {};

// The many-to-many map; its model must be a TNToNItemMapOptions.
class TNToNItemMapController : public TItemMapController {
public:
    // The three column controllers come from the factory for the convert type's words.
    explicit TNToNItemMapController(const TConvertTypeOptions& convertType);
    void SetOptions(TDataConvertModel* options) override;
    void InitUIForSubControllers() override;
    void RebuildItems() override;

private:
    TItemMapSourceColumnController& SourceColumn;
    TItemMapDestColumnController& DestColumn;
    TDataConvertController& FieldsColumn;
};

// The modal data viewer of one statement on the program's source connection.
void ShowDataViewer(QWidget* parent, const std::string& sql);
