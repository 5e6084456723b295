#pragma once
// The two small models every session ends with: the row range and the error policy.
#include <cstdint>
#include <string>

#include "engine/UConvertItem.h"
#include "engine/UDataConvertModel.h"

class TConvertRowsSelectOptions : public TDataConvertModel, public TConvertItemRowsSelect {
public:
    std::string LoadRowsTypeValue;  // "All" or "Part"
    int32_t LoadRowsValue = 0;
    int32_t SkipRowsValue = 0;

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    std::string LoadRowsType() override { return LoadRowsTypeValue; }
    int32_t LoadRows() override { return LoadRowsValue; }
    int32_t SkipRows() override { return SkipRowsValue; }
};

class TConvertMiscOptions : public TDataConvertModel, public TConvertItemMisc {
public:
    static constexpr int32_t kReadErrorsToAllow = 50;

    int32_t ErrorsToAllowValue = 0;  // a new session tolerates none
    std::string LogFileValue;        // output lines of window runs; empty: none

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    int32_t ErrorsToAllow() override { return ErrorsToAllowValue; }
    std::string LogFile() override { return LogFileValue; }
};

// A 32-bit integer key; a value outside the range or not a number gives the default.
int32_t ReadInt32(const TIniFile& file, const std::string& section, const std::string& key,
                  int32_t defaultValue);
