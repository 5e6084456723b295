#pragma once
// The convert type of a session: the session type word and the source and destination
// words that decide whether one item or many are read and written.
#include <string>

#include "engine/UDataConvertModel.h"

enum class TConvertKind { OneToOne, ManyToOne, ManyToMany, Invalid };

// A word containing "Set" (letter case counts) names many items.
bool IsSetWord(const std::string& word);
// The text before the first "Set" ("TableSet" -> "Table"); the word itself without one.
std::string SetWordBase(const std::string& word);

class TConvertTypeOptions : public TDataConvertModel {
public:
    std::string ConvertType;
    std::string SourceType;
    std::string DestType;
    std::string SourceStoreType;

    TConvertTypeOptions() = default;
    TConvertTypeOptions(std::string convertType, std::string sourceType, std::string destType,
                        std::string sourceStoreType = {});

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    // "ConvertType: ..., SourceType: ..., DestType: ..., SourceStoreType: ...".
    std::string Describe() override { return Text(); }
    std::string Text() const;

    TConvertKind Kind() const;
    // Fills an empty SourceType and DestType from ConvertType: the texts before and after
    // its first "To".
    void FillWordsFromConvertType();
};

// Program-wide, non-owning reference: the convert type of the session being edited or run.
namespace AppRefs {
extern TConvertTypeOptions* CurrentConvertType;
}
