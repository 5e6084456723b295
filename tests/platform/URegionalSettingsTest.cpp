#include <gtest/gtest.h>

#include "platform/URegionalSettings.h"

TEST(RegionalSettings, TheCLocaleAndUnknownLocalesGiveEnglish) {
    for (const char* name : {"C", "no_SUCH.locale"}) {
        TRegionalSettings settings = TRegionalSettings::FromLocale(name);
        EXPECT_EQ(settings.DecimalSeparator, ".") << name;
        EXPECT_EQ(settings.TimeSeparator, ":") << name;
        EXPECT_EQ(settings.ShortMonthNames[2], "Mar") << name;
        EXPECT_EQ(settings.TimeAMString, "AM") << name;
        EXPECT_EQ(settings.TimePMString, "PM") << name;
    }
}
