#pragma once
// Fixes the regional settings for one test and restores the previous ones afterwards.
#include "platform/URegionalSettings.h"

class TRegionalSettingsGuard {
public:
    explicit TRegionalSettingsGuard(const TRegionalSettings& settings = TRegionalSettings())
        : saved_(TRegionalSettings::Current()) {
        TRegionalSettings::SetCurrent(settings);
    }
    ~TRegionalSettingsGuard() { TRegionalSettings::SetCurrent(saved_); }
    TRegionalSettingsGuard(const TRegionalSettingsGuard&) = delete;
    TRegionalSettingsGuard& operator=(const TRegionalSettingsGuard&) = delete;

private:
    TRegionalSettings saved_;
};
