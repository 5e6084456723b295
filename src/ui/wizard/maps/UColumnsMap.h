#pragma once
// The columns map of every destination page: which source columns are written, under
// which names, with which date format, null marker and number flag.
#include <string>
#include <vector>

#include "ui/wizard/UWizardControllers.h"

// Wraps the grid, the two buttons and the map-columns box (folder pages only).
class TFieldMapView : public TDataConvertView {
public:
    enum TColumn { Include, Source, Dest, DateFormat, NullIf, Numeric };

    explicit TFieldMapView(TFieldMapUIPackage& package);
    // Nothing to check when the page maps no columns or has none to map; else something must
    // be included and no two included names may be equal.
    bool CheckInput() override;

    // The "Date Format" choices before the grid takes them.
    virtual void PrepareDateFormats(std::vector<std::string>&) {}
    virtual std::string DestName(int row) const = 0;
    virtual void SetDestName(int row, const std::string& name) = 0;
    virtual bool IsNumeric(int) const { return false; }
    virtual void SetNumeric(int, bool) {}

    // The choice list of "Date Format"; the column is hidden and its width given to the
    // name columns when there is no format at all.
    void SetDateFormats(std::vector<std::string> formats);
    // One row per source column: included, the names, the date format, "NULL", the flag.
    void AddRow(const std::string& source, const std::string& dest, const std::string& dateFormat,
                bool numeric);
    int RowCount() const;
    bool Included(int row) const;
    void SetIncluded(int row, bool on);
    std::string Text(int row, TColumn column) const;
    void SetText(int row, TColumn column, const std::string& text);
    // False when the page has a map-columns box and it is unchecked.
    bool MapsColumns() const;
    bool HasMapColumnsBox() const;
    void SetMapColumns(bool on);
    void ClearRows();
    TFieldMapUIPackage& Package() const { return PackageRef; }

private:
    void CheckAll(bool on);
    void ShowGrid(bool on);

    TFieldMapUIPackage& PackageRef;
    std::vector<std::string> Formats;
    bool DateFormatHidden = false;
};

// The columns map of file destinations: the destination name is column 2 and the number
// flag column 5, which only some pages have.
class TFileColumnMapView : public TFieldMapView {
public:
    using TFieldMapView::TFieldMapView;
    // "Not A Date" first.
    void PrepareDateFormats(std::vector<std::string>& formats) override;
    std::string DestName(int row) const override;
    void SetDestName(int row, const std::string& name) override;
    bool IsNumeric(int row) const override;
    void SetNumeric(int row, bool on) override;
};

class TFileColumnMapController : public TFieldMapController {
public:
    void CreateView() override;
    void ViewToOptions() override;
    void OptionsToView() override;
    void SetDestOptions(TDestOptions* dest) override;
    void SourceChanged() override;
    void DestinationChanged() override;

    // One row per column of the source sample. The date format starts empty (the column's
    // server type decides) and holds only what the user chooses: a format guessed from a few
    // rows would differ from run to run and would be stored as if chosen.
    virtual void ReloadSourceColumns();

    TFieldMapView& MapView() const { return static_cast<TFieldMapView&>(*View()); }

private:
    void RefreshDateFormats();
};

// The destination name a source column starts with.
std::string DefaultDestColumnName(const std::string& sourceName, int index, bool subset);
