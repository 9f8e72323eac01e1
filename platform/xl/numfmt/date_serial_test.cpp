#include "numfmt/date_serial.h"

#include <gtest/gtest.h>

using namespace xl::numfmt;

TEST(DateSerial, CalendarDatesOf1900System) {
    struct Row {
        int y, m, d;
        double serial;
    };
    const Row rows[] = {
        {1900, 1, 0, 0},   {1900, 1, 1, 1},       {1900, 2, 28, 59}, {1900, 2, 29, 60},   {1900, 3, 1, 61},
        {1900, 3, 0, 60},  {1900, 2, 30, 61},     {1904, 1, 1, 1462}, {2023, 3, 15, 45000}, {9999, 12, 31, 2958465},
        {2023, 13, 1, 45292}, {2024, 3, 0, 45351}, {2024, 0, 1, 45261}, {2023, 1, -1, 44925},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(dateToSerial(r.y, r.m, r.d), r.serial) << r.y << "-" << r.m << "-" << r.d;
        if (r.m >= 1 && r.m <= 12 && r.d >= 1 && r.d <= 28) {
            const auto dt = serialToDateTime(r.serial);
            ASSERT_TRUE(dt);
            EXPECT_EQ(dt->year, r.y);
            EXPECT_EQ(dt->month, r.m);
            EXPECT_EQ(dt->day, r.d);
        }
    }
    EXPECT_FALSE(dateToSerial(1899, 12, 30));
    EXPECT_FALSE(dateToSerial(10000, 1, 1));
    EXPECT_EQ(serialToDateTime(0), (DateTime{1900, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(serialToDateTime(60), (DateTime{1900, 2, 29, 0, 0, 0, 0}));
    EXPECT_EQ(serialToDateTime(61), (DateTime{1900, 3, 1, 0, 0, 0, 0}));
}

TEST(DateSerial, EverySerialRoundTrips) {
    for (const DateSystem sys : {DateSystem::Date1900, DateSystem::Date1904}) {
        for (double s = 0; s <= maxSerial(sys); s += 997) {
            const auto dt = serialToDateTime(s, sys);
            ASSERT_TRUE(dt) << s;
            EXPECT_EQ(dateToSerial(dt->year, dt->month, dt->day, sys), s);
        }
    }
}

TEST(DateSerial, TimesRoundToTheMillisecond) {
    EXPECT_EQ(serialToDateTime(45000.5), (DateTime{2023, 3, 15, 12, 0, 0, 0}));
    EXPECT_EQ(serialToDateTime(timeToSerial(23, 59, 59, 999)), (DateTime{1900, 1, 0, 23, 59, 59, 999}));
    EXPECT_EQ(serialToDateTime(45000.9999999999), (DateTime{2023, 3, 16, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(timeToSerial(18, 0, 0), 0.75);
    EXPECT_FALSE(serialToDateTime(-0.5));
    EXPECT_FALSE(serialToDateTime(2958466));
    EXPECT_TRUE(serialToDateTime(2958465.9));
}

TEST(DateSerial, The1904System) {
    const auto sys = DateSystem::Date1904;
    EXPECT_EQ(dateToSerial(1904, 1, 1, sys), 0);
    EXPECT_FALSE(dateToSerial(1903, 12, 31, sys));
    EXPECT_EQ(dateToSerial(2023, 3, 15, sys), 45000 - kDate1904Offset);
    EXPECT_EQ(maxSerial(sys), 2958465 - kDate1904Offset);
    EXPECT_EQ(serialToDateTime(0, sys), (DateTime{1904, 1, 1, 0, 0, 0, 0}));
}

TEST(DateSerial, Weekdays) {
    EXPECT_EQ(weekday(0), 7);       // "0 Jan 1900" is a Saturday
    EXPECT_EQ(weekday(1), 1);       // 1 Jan 1900 counts as a Sunday
    EXPECT_EQ(weekday(60), 4);      // 29 Feb 1900
    EXPECT_EQ(weekday(61), 5);      // 1 Mar 1900, a real Thursday
    EXPECT_EQ(weekday(45000), 4);   // 15 Mar 2023, a Wednesday
    EXPECT_EQ(weekday(45000.75), 4);
    EXPECT_EQ(weekday(0, DateSystem::Date1904), 6);  // 1 Jan 1904, a Friday
}
