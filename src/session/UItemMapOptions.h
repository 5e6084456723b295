#pragma once
// The item map of a session: how source items become destination items (one to one, many
// into one shared file, or each into its own file), the item count and the selection of
// one item before it runs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/UDataConvertModel.h"

class TConvertSessionObjectFactory;
class TConvertTypeOptions;
class TDestSetOptions;
class TNItemSourceSetOptions;
class TSourceSetOptions;

// One item of a many-to-many map.
class TItemMapItem {
public:
    bool Selected = true;
    std::string SourceName;
    std::string DestName;

    bool operator==(const TItemMapItem& other) const = default;
};

using TItemMapItems = std::vector<TItemMapItem>;

class TItemMapOptions : public TDataConvertModel {
public:
    // The maps write no keys and read none (the many-to-many map's columns excepted).
    void SaveToFile(TIniFile&, const std::string&) const override {}
    void LoadFromFile(const TIniFile&, const std::string&) override {}
    bool Equals(const TDataConvertModel& other) const override;

    virtual void SetSourceSet(TSourceSetOptions* sourceSet) { SourceSet = sourceSet; }
    virtual void SetDestSet(TDestSetOptions* destSet) { DestSet = destSet; }
    virtual int32_t ItemCount();
    virtual void SelectItem(int32_t) {}
    virtual void AfterItem(int32_t) {}
    // Every item writes into one output (the destination's ShareDest once one is selected).
    virtual bool ItemsShareOutput() const { return false; }

protected:
    TSourceSetOptions* SourceSet = nullptr;  // given by the session, not owned
    TDestSetOptions* DestSet = nullptr;
};

class T1To1ItemMapOptions : public TItemMapOptions {};

class TNTo1ItemMapOptions : public TItemMapOptions {
public:
    // Selects table `index`; every item writes into the destination of the first one.
    void SelectItem(int32_t index) override;
    bool ItemsShareOutput() const override { return true; }
};

// The source column of the item list.
class TItemMapSourceColumnOptions : public TDataConvertModel {
public:
    void SaveToFile(TIniFile&, const std::string&) const override {}
    void LoadFromFile(const TIniFile&, const std::string&) override {}
    bool Equals(const TDataConvertModel& other) const override;

    void SetItems(TItemMapItems* items) { Items = items; }
    void SetSourceSet(TNItemSourceSetOptions* sourceSet) { SourceSet = sourceSet; }
    TItemMapItems* ItemList() const { return Items; }
    TNItemSourceSetOptions* ItemSourceSet() const { return SourceSet; }

protected:
    TItemMapItems* Items = nullptr;  // the map's list, shared
    TNItemSourceSetOptions* SourceSet = nullptr;
};

// The item list filled from the chosen tables.
class TTableItemMapSourceColumnOptions : public TItemMapSourceColumnOptions {
public:
    // Key SelectedItems (older files: SelectedTables, Tables, else the source choice's older
    // keys); the list is rebuilt.
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
};

// The destination column of the item list.
class TItemMapDestColumnOptions : public TDataConvertModel {
public:
    void SaveToFile(TIniFile&, const std::string&) const override {}
    void LoadFromFile(const TIniFile&, const std::string&) override {}
    bool Equals(const TDataConvertModel& other) const override;

    virtual void ItemSelected(const std::string& sourceName) = 0;
    virtual std::string DestNameFor(const std::string& name) { return name; }
    virtual void AfterItem(int32_t) {}
    virtual std::string DestNameOf(int32_t position) = 0;

    void SetItems(TItemMapItems* items) { Items = items; }
    void SetSourceSet(TNItemSourceSetOptions* sourceSet) { SourceSet = sourceSet; }
    void SetDestSet(TDestSetOptions* destSet) { DestSet = destSet; }

protected:
    TItemMapItems* Items = nullptr;
    TNItemSourceSetOptions* SourceSet = nullptr;
    TDestSetOptions* DestSet = nullptr;
};

class TFileItemMapDestColumnOptions : public TItemMapDestColumnOptions {
public:
    // With map columns on, the destination columns chosen for the first item (names, date
    // formats, null markers) are kept for all items, so the session keeps them too.
    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    // Without map columns the destination columns become the new table's columns.
    void ItemSelected(const std::string& sourceName) override;
    // The item's SourceName through the source set's destination-name rule.
    std::string DestNameOf(int32_t position) override;
};

class TNToNItemMapOptions : public TItemMapOptions {
public:
    static constexpr const char* kToBeCreated = "To Be Created";

    TNToNItemMapOptions(const TConvertTypeOptions& convertType,
                        TConvertSessionObjectFactory& factory);
    ~TNToNItemMapOptions() override;

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    // The item list is read by the source column from the chosen tables.
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    void SetSourceSet(TSourceSetOptions* sourceSet) override;
    void SetDestSet(TDestSetOptions* destSet) override;
    // Number of selected items.
    int32_t ItemCount() override;
    void SelectItem(int32_t index) override;
    void AfterItem(int32_t index) override { DestColumn->AfterItem(index); }

    TItemMapItems& Items() { return ItemList; }
    TItemMapSourceColumnOptions& SourceColumnOptions() const { return *SourceColumn; }
    void SetDestName(int32_t position, const std::string& name);

private:
    // Position of the index-th selected item; raises "TNToNItemMapOptions.GetOriginIndex(i)".
    int32_t OriginIndex(int32_t index) const;
    TNItemSourceSetOptions& NSourceSet() const;

    TItemMapItems ItemList;
    std::unique_ptr<TItemMapSourceColumnOptions> SourceColumn;
    std::unique_ptr<TItemMapDestColumnOptions> DestColumn;
};
