#pragma once
// A session factory whose sources are fixture rows in place of the database, for tests of
// sessions and their execution.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/UDravelonSessionObjectFactory.h"
#include "platform/URttiUtil.h"
#include "session/USourceOptions.h"
#include "session/USourceSetOptions.h"
#include "support/UConvertFixtures.h"

// Sources over fixture rows in place of the database: each item's table is named by the
// choice, and every table has the columns a, b with three rows.
class TMemorySourceOptions : public TSourceOptions {
public:
    std::vector<std::string> Names = {"a", "b"};
    TRows Rows = {{"1", "x"}, {"2", "y"}, {"3", "z"}};
    std::set<std::string> FailOpenItems;  // items whose reader cannot open
    int FailOpenErrno = 0;                // the I/O error they fail with (0: a plain error)
    std::set<int64_t> FailingReads;       // rows (from 1) that fail in every item
    int64_t Skipped = 0;                  // rows before Rows in every item's table
    std::unique_ptr<TDataReader> CreateReader() override {
        return std::make_unique<TMemoryDataReader>(Names, Rows);
    }
    void ConfigReader() override {
        auto& reader = static_cast<TMemoryDataReader&>(Reader());
        reader.Names = Names;
        reader.Rows = Rows;
        reader.FailOpen = FailOpenItems.count(ItemNameValue) != 0;
        reader.FailOpenErrno = FailOpenErrno;
        reader.FailingReads = FailingReads;
        reader.SkipAhead(Skipped);
    }
    std::string SourceDescription() override { return "memory " + ItemNameValue; }
    std::string ColumnOwner() override { return "memory table " + ItemNameValue; }
};

class TMemoryChoiceOptions : public TSourceSetChoiceOptions {
public:
    TSourceItemsOptions Chosen;
    void SaveToFile(TIniFile& file, const std::string& section) const override {
        Chosen.SaveToFile(file, section);
    }
    void LoadFromFile(const TIniFile& file, const std::string& section) override {
        Chosen.LoadFromFile(file, section);
    }
    bool Equals(const TDataConvertModel& other) const override {
        const auto* o = dynamic_cast<const TMemoryChoiceOptions*>(&other);
        return o && Chosen.Equals(o->Chosen);
    }
    std::string FirstItemName() override {
        if (Chosen.Items.empty()) RaiseListIndexError(0);
        return Chosen.Items[0];
    }
    int32_t Count() override { return static_cast<int32_t>(Chosen.Items.size()); }
    void ApplyItem(TSourceOptions& source, int32_t index) override {
        if (index < 0 || index >= Count()) RaiseListIndexError(index);
        source.SetItemName(Chosen.Items[index]);
    }
    int32_t IndexOfItem(const std::string& name) override {
        for (size_t i = 0; i < Chosen.Items.size(); ++i)
            if (Chosen.Items[i] == name) return static_cast<int32_t>(i);
        return -1;
    }
    const std::vector<std::string>& Items() override { return Chosen.Items; }
    std::string ChoiceDescription() override { return "memory schema"; }
};

class TMemorySessionFactory : public TDravelonSessionObjectFactory {
public:
    TMemorySessionFactory() {
        if (!TRttiUtil::IsRegistered("UMemorySourceOptions.TMemorySourceOptions"))
            TRttiUtil::RegisterType<TMemorySourceOptions>(
                "UMemorySourceOptions.TMemorySourceOptions");
        if (!TRttiUtil::IsRegistered("UMemoryChoiceOptions.TMemoryChoiceOptions"))
            TRttiUtil::RegisterType<TMemoryChoiceOptions>(
                "UMemoryChoiceOptions.TMemoryChoiceOptions");
        for (auto& [word, className] : SourceClasses["SourceOptions"])
            className = "MemorySourceOptions";
        for (auto& [word, className] : SourceClasses["SourceSetChoiceOptions"])
            if (word == "Table") className = "MemoryChoiceOptions";
    }
};
