/*
 * Carries three XML settings between the session file and the writer. LoadFromFile or SetItemName
 * fills them, CreateWriter makes the writer, and ConfigWriter then copies them into it, so a
 * change made after ConfigWriter does not reach the writer. Values may stay empty here, because
 * the writer puts in its own defaults when its work begins.
 */
#include "writers/UXmlExportOptions.h"

#include <algorithm>
#include <cctype>

#include "platform/UIniFile.h"
#include "platform/URttiUtil.h"
#include "platform/UStrUtil.h"

void TXmlExportOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    file.WriteString(section, "RootName", RootName);
    file.WriteString(section, "RecordName", RecordName);
    file.WriteString(section, "FieldNodeType", FieldNodeType);
}

void TXmlExportOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    RootName = file.ReadString(section, "RootName", "");
    RecordName = file.ReadString(section, "RecordName", "");
    FieldNodeType = file.ReadString(section, "FieldNodeType", "");
}

bool TXmlExportOptions::Equals(const TDataConvertModel& model) const {
    const auto* typed = SameClass(*this, model);
    if (!typed) return false;
    const TXmlExportOptions& other = *typed;
    return RootName == other.RootName && RecordName == other.RecordName &&
           FieldNodeType == other.FieldNodeType;
}

void TXmlExportOptions::Assign(const TFileExportOptions& model) {
    const TXmlExportOptions& other = AssignSource(*this, model);
    RootName = other.RootName;
    RecordName = other.RecordName;
    FieldNodeType = other.FieldNodeType;
}

TXmlWriter* TXmlExportOptions::CreateWriter() {
    return KeepWriter(std::make_unique<TXmlWriter>());
}

void TXmlExportOptions::ConfigWriter() {
    // CreateWriter must have run before, since this dereferences the writer it made.
    TXmlWriter& writer = *Writer();
    writer.SetRootName(RootName);
    writer.SetRecordName(RecordName);
    writer.SetFieldNodeType(FieldNodeType);
    writer.InitByDestTableStruct(&TableStruct());
}

void TXmlExportOptions::SetItemName(const std::string& name) {
    // "ies" is tested before "s" because such a name ends with both: "Cities" keeps the stem
    // "Cit", which becomes "cit" and then "city".
    if (StrUtil::EndsText(name, "ies")) {
        RootName = name;
        RecordName = StrUtil::ToLower(name.substr(0, name.size() - 3)) + "y";
    } else if (StrUtil::EndsText(name, "s")) {
        RootName = name;
        RecordName = name.substr(0, name.size() - 1);
    } else {
        RootName =
            StrUtil::EndsText(name, "y") ? name.substr(0, name.size() - 1) + "ies" : name + "s";
        bool hasLower = std::any_of(name.begin(), name.end(), [](char c) {
            return std::islower(static_cast<unsigned char>(c));
        });
        // A name without lower-case letters gets an upper-case ending: "CATEGORY" first gives
        // "CATEGORies", then "CATEGORIES".
        if (!hasLower) RootName = StrUtil::ToUpper(RootName);
        RecordName = name;
    }
}

void RegisterXmlExportOptions() {
    const char* name = "UXmlExportOptions.TXmlExportOptions";
    if (!TRttiUtil::IsRegistered(name)) TRttiUtil::RegisterType<TXmlExportOptions>(name);
}
