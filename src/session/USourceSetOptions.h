#pragma once
// The source set of a session: one item, or many items taken from a choice.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/USourceOptions.h"

class TConvertSessionObjectFactory;

class TSourceSetOptions : public TDataConvertModel {
public:
    // The source options are made by the factory from the word ("Table", "Query").
    TSourceSetOptions(const std::string& sourceType, TConvertSessionObjectFactory& factory);

    // Points the source options at item `index` and reads its sample.
    virtual void SelectItem(int32_t index) = 0;
    virtual int32_t ItemCount() = 0;
    virtual std::string SetDescription() = 0;
    // Before the first item of a run: what every item needs of the catalogue, read at once
    // (see TSourceOptions::ReadItemsCatalogue); nothing for a set of one item. Raises what
    // the server's refusal raises.
    virtual void ReadItemsCatalogue() {}
    // The same of a copy of the session: taken from `from` instead of read again.
    void ShareItemsCatalogue(const TSourceSetOptions& from) {
        Source->ShareItemsCatalogue(from.SourceOptions());
    }
    // At the end of the run it was read for.
    void ForgetItemsCatalogue() { Source->ForgetItemsCatalogue(); }

    const std::string& SourceType() const { return SourceTypeValue; }
    TSourceOptions& SourceOptions() const { return *Source; }

protected:
    std::string SourceTypeValue;
    std::unique_ptr<TSourceOptions> Source;
};

class T1ItemSourceSetOptions : public TSourceSetOptions {
public:
    using TSourceSetOptions::TSourceSetOptions;

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    // Loads the source options, then reads their sample (needs the source connection; a row
    // the server cannot send leaves it empty, for the run to report).
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    void SelectItem(int32_t) override {}
    int32_t ItemCount() override { return 1; }
    std::string SetDescription() override { return Source->SourceDescription(); }
};

class TNItemSourceSetOptions : public TSourceSetOptions {
public:
    // setKind: "SetTypeNTo1" or "SetTypeNToN", passed on to the source options.
    TNItemSourceSetOptions(const std::string& sourceType, const std::string& setKind,
                           TConvertSessionObjectFactory& factory);

    // The choice, then the source options.
    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    // Many-to-many without map columns: every item is exported with all its columns.
    void SelectItem(int32_t index) override;
    int32_t ItemCount() override { return Choice->Count(); }
    std::string SetDescription() override { return Choice->ChoiceDescription(); }
    void ReadItemsCatalogue() override { Source->ReadItemsCatalogue(*Choice); }

    int32_t IndexOfItem(const std::string& name) { return Choice->IndexOfItem(name); }
    const std::vector<std::string>& Items() { return Choice->Items(); }
    std::string SetDestNameFor(const std::string& sourceName) {
        return Choice->DestNameFor(sourceName);
    }
    const std::string& SetKind() const { return SetKindValue; }
    TSourceSetChoiceOptions& ChoiceOptions() const { return *Choice; }

private:
    std::string SetKindValue;
    std::unique_ptr<TSourceSetChoiceOptions> Choice;
};
