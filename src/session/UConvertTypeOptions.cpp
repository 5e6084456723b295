/*
 * Keeps the four words of a session's convert type as keys of one section and works out from them
 * whether one item or many are read and written. Kind looks only at SourceType and DestType, so a
 * session that has just ConvertType needs FillWordsFromConvertType first, or it counts as one to
 * one. Loading checks nothing: a missing key becomes an empty word.
 */
#include "session/UConvertTypeOptions.h"

#include <fmt/format.h>

#include "platform/UIniFile.h"

namespace AppRefs {
TConvertTypeOptions* CurrentConvertType = nullptr;
}

bool IsSetWord(const std::string& word) {
    return word.find("Set") != std::string::npos;
}

std::string SetWordBase(const std::string& word) {
    // Without "Set" find gives npos and substr takes the whole word; a word that begins with "Set"
    // has an empty base.
    return word.substr(0, word.find("Set"));
}

TConvertTypeOptions::TConvertTypeOptions(std::string convertType, std::string sourceType,
                                         std::string destType, std::string sourceStoreType)
    : ConvertType(std::move(convertType)),
      SourceType(std::move(sourceType)),
      DestType(std::move(destType)),
      SourceStoreType(std::move(sourceStoreType)) {}

void TConvertTypeOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    file.WriteString(section, "ConvertType", ConvertType);
    file.WriteString(section, "SourceType", SourceType);
    file.WriteString(section, "DestType", DestType);
    file.WriteString(section, "SourceStoreType", SourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    ConvertType = file.ReadString(section, "ConvertType", "");
    SourceType = file.ReadString(section, "SourceType", "");
    DestType = file.ReadString(section, "DestType", "");
    SourceStoreType = file.ReadString(section, "SourceStoreType", "");
}

bool TConvertTypeOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && ConvertType == o->ConvertType && SourceType == o->SourceType &&
           DestType == o->DestType && SourceStoreType == o->SourceStoreType;
}

std::string TConvertTypeOptions::Text() const {
    return fmt::format("ConvertType: {}, SourceType: {}, DestType: {}, SourceStoreType: {}",
                       ConvertType, SourceType, DestType, SourceStoreType);
}

TConvertKind TConvertTypeOptions::Kind() const {
    bool sourceSet = IsSetWord(SourceType);
    bool destSet = IsSetWord(DestType);
    // Many destinations need many sources: "Table" to "TxtSet" is Invalid, while "TableSet" to
    // "Txt" is ManyToOne.
    if (!sourceSet) return destSet ? TConvertKind::Invalid : TConvertKind::OneToOne;
    return destSet ? TConvertKind::ManyToMany : TConvertKind::ManyToOne;
}

void TConvertTypeOptions::FillWordsFromConvertType() {
    // In "TableToTxt" the "To" is at 5, so the source is "Table" and the destination, from
    // position 7, is "Txt". Without "To" the whole text becomes the source and DestType stays
    // empty.
    size_t to = ConvertType.find("To");
    if (SourceType.empty()) SourceType = ConvertType.substr(0, to);
    if (DestType.empty() && to != std::string::npos) DestType = ConvertType.substr(to + 2);
}
