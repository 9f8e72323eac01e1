#include "numfmt/date_serial.h"

#include <cmath>

namespace xl::numfmt {
namespace {

// Days since 1 Jan 1970 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Serial 0 of each system, as a Unix day. In the 1900 system serials from 61 on
// count from 30 Dec 1899; those below 60 count from 31 Dec 1899.
constexpr int64_t kEpoch1900 = daysFromCivil(1899, 12, 30);
constexpr int64_t kEpoch1904 = daysFromCivil(1904, 1, 1);
constexpr int64_t kLastDay = daysFromCivil(9999, 12, 31);
constexpr int64_t kMsPerDay = 86'400'000;

}  // namespace

double maxSerial(DateSystem system) {
    return static_cast<double>(kLastDay - (system == DateSystem::Date1900 ? kEpoch1900 : kEpoch1904));
}

std::optional<DateTime> serialToDateTime(double serial, DateSystem system) {
    if (!(serial >= 0) || serial >= maxSerial(system) + 1) return std::nullopt;
    const int64_t totalMs = std::llround(serial * static_cast<double>(kMsPerDay));
    const int64_t days = totalMs / kMsPerDay;
    if (days > static_cast<int64_t>(maxSerial(system))) return std::nullopt;
    int64_t ms = totalMs % kMsPerDay;

    DateTime dt;
    if (system == DateSystem::Date1900 && days <= 60) {
        if (days == 0) {
            dt.year = 1900, dt.month = 1, dt.day = 0;
        } else if (days == 60) {
            dt.year = 1900, dt.month = 2, dt.day = 29;
        } else {
            civilFromDays(kEpoch1900 + 1 + days, dt.year, dt.month, dt.day);
        }
    } else {
        civilFromDays((system == DateSystem::Date1900 ? kEpoch1900 : kEpoch1904) + days, dt.year, dt.month, dt.day);
    }
    dt.hour = static_cast<int>(ms / 3'600'000);
    ms %= 3'600'000;
    dt.minute = static_cast<int>(ms / 60'000);
    ms %= 60'000;
    dt.second = static_cast<int>(ms / 1000);
    dt.millisecond = static_cast<int>(ms % 1000);
    return dt;
}

std::optional<double> dateToSerial(int year, int month, int day, DateSystem system) {
    // Roll the month over into the year first, then count days from the 1st.
    int64_t y = year;
    int64_t m0 = static_cast<int64_t>(month) - 1;
    y += m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
    m0 -= (m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12)) * 12;
    if (y < 0 || y > 9999) return std::nullopt;
    const int64_t first = daysFromCivil(y, m0 + 1, 1);
    int64_t serial;
    if (system == DateSystem::Date1900) {
        // Before March 1900 the fictitious 29 Feb has not happened yet.
        serial = (y < 1900 || (y == 1900 && m0 < 2)) ? first - (kEpoch1900 + 1) : first - kEpoch1900;
    } else {
        serial = first - kEpoch1904;
    }
    serial += static_cast<int64_t>(day) - 1;
    if (serial < 0 || serial > static_cast<int64_t>(maxSerial(system))) return std::nullopt;
    return static_cast<double>(serial);
}

double timeToSerial(int hour, int minute, int second, int millisecond) {
    const double ms = ((static_cast<double>(hour) * 60 + minute) * 60 + second) * 1000.0 + millisecond;
    return ms / static_cast<double>(kMsPerDay);
}

int weekday(double serial, DateSystem system) {
    const int64_t days = std::llround(serial * static_cast<double>(kMsPerDay)) / kMsPerDay;
    // Serial 1 of the 1900 system is a Sunday (the calendar's 29 Feb 1900 shifts the
    // real weekdays before March 1900); serial 0 of the 1904 system is a Friday.
    const int64_t shift = system == DateSystem::Date1900 ? 6 : 5;
    int64_t w = (days + shift) % 7;
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

}  // namespace xl::numfmt
