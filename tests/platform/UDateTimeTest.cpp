/*
 * Compares serial-to-date conversion, the validity check and the pattern formatter with fixed
 * values; the cases share no state.
 */
#include <gtest/gtest.h>

#include "platform/UDateTime.h"

TEST(DateTime, SerialDaysCountFromTheEndOf1899) {
    EXPECT_EQ(TDateTime::FromSerial(0), (TDateTime{1899, 12, 30}));
    EXPECT_EQ(TDateTime::FromSerial(45000), (TDateTime{2023, 3, 15}));
    EXPECT_EQ(TDateTime::FromSerial(45000.5), (TDateTime{2023, 3, 15, 12}));
    EXPECT_EQ(TDateTime::FromSerial(0.25), (TDateTime{1899, 12, 30, 6}));
    // Serial 60 is 28 February and 61 is 1 March because 1900 was no leap year.
    EXPECT_EQ(TDateTime::FromSerial(60), (TDateTime{1900, 2, 28}));
    EXPECT_EQ(TDateTime::FromSerial(61), (TDateTime{1900, 3, 1}));
    // A fraction a hair below midnight rounds into the next day.
    EXPECT_EQ(TDateTime::FromSerial(1.9999999999), (TDateTime{1900, 1, 1}));
    EXPECT_EQ(TDateTime::FromSerial(-693593), (TDateTime{1, 1, 1}));
    EXPECT_EQ(TDateTime::FromSerial(2958465), (TDateTime{9999, 12, 31}));
    // One day beyond either end of the years 1 to 9999 gives an empty optional, not a clamped
    // date.
    EXPECT_FALSE(TDateTime::FromSerial(2958466).has_value());
    EXPECT_FALSE(TDateTime::FromSerial(-693594).has_value());
}

TEST(DateTime, ValidityAndFormatting) {
    EXPECT_TRUE((TDateTime{2024, 2, 29}).IsValid());
    EXPECT_FALSE((TDateTime{2023, 2, 29}).IsValid());
    EXPECT_FALSE((TDateTime{2024, 1, 1, 24}).IsValid());
    TDateTime value{2024, 3, 5, 14, 7, 9, 42};
    EXPECT_EQ(FormatDateTime("YYYY-MM-DD HH:NN:SS", value), "2024-03-05 14:07:09");
    // Minutes are n because m is the month. A single letter leaves out the leading zero, while zzz
    // pads 42 milliseconds to 042.
    EXPECT_EQ(FormatDateTime("d/m/yy h:n:s.zzz", value), "5/3/24 14:7:9.042");
    // Quoted text is copied without its quotes, and zeros in the pattern are literal, so the 42
    // milliseconds do not show.
    EXPECT_EQ(FormatDateTime("YYYY-MM-DD\"T\"HH:NN:SS.000000", value),
              "2024-03-05T14:07:09.000000");
}
