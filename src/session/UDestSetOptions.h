#pragma once
// The destination set of a session: one file, or one file per item in a folder.
#include <memory>
#include <string>

#include "session/UDestOptions.h"

class TConvertSessionObjectFactory;

class TDestSetOptions : public TDataConvertModel {
public:
    // The destination options are made by the factory from the word (a set word without "Set").
    TDestSetOptions(const std::string& destType, TConvertSessionObjectFactory& factory);

    // Readies the destination options for the item with these names.
    virtual void ConfigItem(const TReferableItems& names) = 0;
    virtual std::string SetDescription() = 0;

    const std::string& DestType() const { return DestTypeValue; }
    TDestOptions& DestOptions() const { return *Dest; }

protected:
    std::string DestTypeValue;
    std::unique_ptr<TDestOptions> Dest;
};

class T1ItemDestSetOptions : public TDestSetOptions {
public:
    using TDestSetOptions::TDestSetOptions;

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    // Loads the destination options, then refreshes them.
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    void ConfigItem(const TReferableItems&) override {}
    std::string SetDescription() override { return Dest->DestDescription(); }
};

class TNItemDestSetOptions : public TDestSetOptions {
public:
    TNItemDestSetOptions(const std::string& destType, TConvertSessionObjectFactory& factory);

    // Only the contain options are kept: the destination options are rebuilt for each item.
    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    void Refresh() override { Contain->Refresh(); }

    void ConfigItem(const TReferableItems& names) override;
    // The folder.
    std::string SetDescription() override { return Contain->Folder(); }

    TDestSetContainOptions& ContainOptions() const { return *Contain; }

private:
    std::unique_ptr<TDestSetContainOptions> Contain;
};
