#pragma once
// The source side of a session: the source options of one item (column selection, ten
// sample rows, table structure, reader) and the small selection models (schema, table,
// query text, chosen items) they are built from.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/UReadTransaction.h"
#include "engine/UConvertItem.h"
#include "engine/UDataConvertModel.h"
#include "engine/UFilterDataReader.h"
#include "engine/UTableStruct.h"

class TSourceSetChoiceOptions;

class TSourceOptions : public TDataConvertModel, public TConvertItemSource {
public:
    static constexpr int64_t kSampleRowCount = 10;

    TSourceOptions();
    ~TSourceOptions() override;

    std::string SetKind = "SetType1To1";  // "SetTypeNTo1" or "SetTypeNToN" in a many-item set
    std::string ItemNameValue;
    std::string ItemCaption;
    bool MapColumns = false;  // many-to-many: keep the column selection from item to item
    std::vector<std::string> SelectedIndexes;  // zero-based positions as texts
    std::vector<std::string> SelectedNames;

    // Column keys: Columns, SelectedColumnNames, MapColumns.
    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    // Reads the sample: column names and up to ten rows of the current item, without side
    // effects (a query source gives its columns only).
    void Refresh() override;
    // Reads at once what the items of the choice need of the catalogue, so that each item
    // takes its part instead of asking for it; nothing for a source that has no such read.
    virtual void ReadItemsCatalogue(TSourceSetChoiceOptions& /*choice*/) {}
    // Takes what `from` (the same source of a copy of the session) read that way.
    virtual void ShareItemsCatalogue(const TSourceOptions& /*from*/) {}
    // Drops what was read that way: it tells the catalogue of the run it was read for only.
    virtual void ForgetItemsCatalogue() {}
    // The transaction a run of `items` items from this source reads in, `firstReads` first
    // in it (see TReadTransaction); null for a source without one (`firstReads` then run on
    // their own).
    virtual std::unique_ptr<TReadTransaction> BeginReadTransaction(
        int32_t /*items*/, const std::function<void()>& firstReads) {
        if (firstReads) firstReads();
        return nullptr;
    }
    // Why the sample shows no rows although the source may have some; empty when it shows
    // what the source holds.
    virtual std::string SampleNote() { return {}; }
    // The model text, CR LF, "Source:" and the source's description.
    std::string Describe() override;

    virtual std::unique_ptr<TTableStruct> CreateTableStruct();
    // The reader of the conversion: the reader, or a column subset over it.
    TDataReader* DataReader() override;
    virtual std::unique_ptr<TDataReader> CreateReader() = 0;
    virtual void ConfigReader() = 0;
    virtual void ConfigSampleReader() { ConfigReader(); }
    virtual void RefreshTableStruct();
    virtual std::vector<std::string> SelectedColumnNames();
    // Makes the chosen columns those of the current item: by name when the session names
    // them (raising when a name is gone from the source), else by position (an index list
    // that points beyond the columns is dropped); all columns when none is chosen.
    void ResolveSelection();
    virtual bool AllowsColumnSubset() { return true; }
    // Reads the keys that hold whatever the columns (the large-object options); also for
    // many-to-one files of earlier versions, whose column keys are not read. None here.
    virtual void LoadColumnFreeKeys(const TIniFile&, const std::string&) {}
    virtual void BeforePrepare() {}
    // Position among the column names, or -1.
    virtual int32_t IndexOfColumn(const std::string& name);
    virtual void UpdateTableStruct() { RefreshTableStruct(); }
    virtual std::string SourceDescription() = 0;
    // The columns of the source's primary key, in key order; none for a source without one.
    virtual std::vector<std::string> KeyColumns() { return {}; }
    // What a column of this source belongs to, for messages ("table \"s.t\"").
    virtual std::string ColumnOwner() = 0;
    virtual std::string ItemName() { return ItemNameValue; }
    virtual void SetItemName(const std::string& name);

    // Refresh for an item just selected; the item's conversion then uses this sample.
    void SelectedItemRefresh();
    // ReadConvertSample, ResolveSelection, structure, reader.
    void PrepareConvert() override;
    void SetRowRange(const std::optional<TRowRange>& range) override { RowRangeValue = range; }
    bool AllColumnsChosen();
    void SelectColumns(const std::vector<std::string>& indexes,
                       const std::vector<std::string>& names);
    void ClearSelection();
    // The sample of every source column, in source order.
    const TSampleRows& SampleRows() const { return Samples; }
    TSampleRows SelectedSampleRows() override;
    const std::vector<std::string>& ColumnNames() const { return ColumnNamesValue; }
    TTableStruct& TableStruct();
    const TTableStruct& SourceTableStruct() override { return TableStruct(); }
    int32_t SelectedColumnCount() override { return static_cast<int32_t>(SelectedIndexes.size()); }
    int32_t OriginColumnCount() override { return static_cast<int32_t>(ColumnNamesValue.size()); }

protected:
    // The reader, created by CreateReader on first use.
    TDataReader& Reader();
    // The sample an export starts from; Refresh unless the source can take it from the
    // export's own rows.
    // The sample a run's item is converted with: the one read when the item was selected
    // (SelectedItemRefresh), else read now. One probe of the source per item.
    virtual void ReadConvertSample();
    // Column names and up to kSampleRowCount rows from the open reader, which moves past them.
    void ReadSample(TDataReader& reader);
    // The reader has just opened the sample (Refresh); nothing read from it yet.
    virtual void SampleOpened(TDataReader& /*reader*/) {}

    std::vector<std::string> ColumnNamesValue;
    TSampleRows Samples;
    // The row range of the item being prepared (see SetRowRange).
    std::optional<TRowRange> RowRangeValue;

private:
    bool SampleOfSelectedItem = false;  // see SelectedItemRefresh
    std::unique_ptr<TDataReader> ReaderObject;
    std::unique_ptr<TTableStruct> Struct;
    TPartColumnDataReaderAdapter ColumnAdapter;
};

class TDBObjectFactory;

// The origin of rows read on the database's connection: its server and database and the
// snapshot its read transaction reads, with `source` as the source.
TSourceOrigin OriginOn(const TDBObjectFactory* database, std::string source);

class TSourceTableOptions : public TDataConvertModel {
public:
    std::string Table;
    std::string Schema;
    bool ShowViews = false;

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

class TSourceQueryOptions : public TDataConvertModel {
public:
    std::string Sql;

    // Key Sql on one line (see EncodeSqlLineBreaks).
    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

class TSourceItemsOptions : public TDataConvertModel {
public:
    std::vector<std::string> Items;

    // Key SelectedItems; older files: Tables, Collections or the TableMaps list.
    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

// Base of the many-item choice: which items a many-item source set reads.
class TSourceSetChoiceOptions : public TDataConvertModel {
public:
    virtual std::string FirstItemName() = 0;
    virtual int32_t Count() = 0;
    // Points the source options at item `index`.
    virtual void ApplyItem(TSourceOptions& source, int32_t index) = 0;
    virtual int32_t IndexOfItem(const std::string& name) = 0;
    virtual const std::vector<std::string>& Items() = 0;
    virtual std::string ChoiceDescription() = 0;
    virtual std::string DestNameFor(const std::string& sourceName) { return sourceName; }
};

// The lines joined with CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// "List index out of bounds (<index>)", the error of a position outside a list.
[[noreturn]] void RaiseListIndexError(int64_t index);
