#include "session/UConvertOptions.h"

#include <limits>

#include "platform/UIniFile.h"

int32_t ReadInt32(const TIniFile& file, const std::string& section, const std::string& key,
                  int32_t defaultValue) {
    long long value = file.ReadInteger(section, key, defaultValue);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return defaultValue;
    return static_cast<int32_t>(value);
}

void TConvertRowsSelectOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    file.WriteString(section, "LoadRowsType", LoadRowsTypeValue);
    file.WriteInteger(section, "LoadRows", LoadRowsValue);
    file.WriteInteger(section, "SkipRows", SkipRowsValue);
}

void TConvertRowsSelectOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    LoadRowsTypeValue = file.ReadString(section, "LoadRowsType", "");
    LoadRowsValue = ReadInt32(file, section, "LoadRows", 0);
    SkipRowsValue = ReadInt32(file, section, "SkipRows", 0);
}

bool TConvertRowsSelectOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && LoadRowsTypeValue == o->LoadRowsTypeValue && LoadRowsValue == o->LoadRowsValue &&
           SkipRowsValue == o->SkipRowsValue;
}

void TConvertMiscOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    file.WriteInteger(section, "ErrorsToAllow", ErrorsToAllowValue);
    file.WriteString(section, "LogFile", LogFileValue);
}

void TConvertMiscOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    ErrorsToAllowValue = ReadInt32(file, section, "ErrorsToAllow", kReadErrorsToAllow);
    LogFileValue = file.ReadString(section, "LogFile", "");
}

bool TConvertMiscOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && ErrorsToAllowValue == o->ErrorsToAllowValue && LogFileValue == o->LogFileValue;
}
