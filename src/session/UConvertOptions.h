#pragma once
// The two small models every session ends with: the row range and the error policy.
#include <cstdint>
#include <string>

#include "engine/UConvertItem.h"
#include "engine/UDataConvertModel.h"

class TConvertRowsSelectOptions : public TDataConvertModel, public TConvertItemRowsSelect {
public:
    std::string LoadRowsTypeValue;  // "All" or "Part"
    int64_t LoadRowsValue = 0;
    int64_t SkipRowsValue = 0;

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    std::string LoadRowsType() override { return LoadRowsTypeValue; }
    int64_t LoadRows() override { return LoadRowsValue; }
    int64_t SkipRows() override { return SkipRowsValue; }
};

class TConvertMiscOptions : public TDataConvertModel, public TConvertItemMisc {
public:
    static constexpr int64_t kReadErrorsToAllow = 50;

    int64_t ErrorsToAllowValue = 0;  // a new session tolerates none
    std::string LogFileValue;        // output lines of window runs; empty: none

    void SaveToFile(TIniFile& file, const std::string& section) const override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    int64_t ErrorsToAllow() override { return ErrorsToAllowValue; }
    std::string LogFile() override { return LogFileValue; }
};
