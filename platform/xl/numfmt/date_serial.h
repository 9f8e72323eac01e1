#pragma once
// Date serial numbers as the spreadsheet keeps them: whole days plus the time of
// day as a fraction. Two systems exist:
//   1900: serial 1 = 1 Jan 1900, serial 0 = "0 Jan 1900", and serial 60 is the
//         fictitious 29 Feb 1900 kept for compatibility, so every serial from 61
//         on (1 Mar 1900) counts from 30 Dec 1899.
//   1904: serial 0 = 1 Jan 1904.
// Both end at 31 Dec 9999; negative serials are no dates.

#include <cstdint>
#include <optional>

namespace xl::numfmt {

enum class DateSystem : uint8_t { Date1900, Date1904 };

struct DateTime {
    int year = 1900;
    int month = 1;    // 1..12
    int day = 0;      // 1..31; 0 only for serial 0 of the 1900 system
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool operator==(const DateTime&) const = default;
};

// The serial of 31 Dec 9999, the last day: valid serials are below maxSerial() + 1.
double maxSerial(DateSystem system);

// Splits a serial into its calendar parts, the time rounded to the millisecond.
// nullopt for a negative serial or one past 31 Dec 9999.
std::optional<DateTime> serialToDateTime(double serial, DateSystem system = DateSystem::Date1900);

// The serial of a calendar date. Months and days out of range roll over as the
// DATE function rolls them (month 13 is January of the next year, day 0 the last
// day of the previous month). nullopt when the result is before the system's
// first day (serial 0) or after 31 Dec 9999.
std::optional<double> dateToSerial(int year, int month, int day, DateSystem system = DateSystem::Date1900);

// The time of day as a fraction of a day (hours etc. may exceed their ranges).
double timeToSerial(int hour, int minute, int second, int millisecond = 0);

// Day of the week of a serial: 1 = Sunday ... 7 = Saturday. In the 1900 system
// the days before 1 Mar 1900 follow the fictitious calendar (serial 1 is a Sunday).
int weekday(double serial, DateSystem system = DateSystem::Date1900);

// Days between the two systems: a 1904 serial plus this is the 1900 serial.
inline constexpr double kDate1904Offset = 1462;

}  // namespace xl::numfmt
