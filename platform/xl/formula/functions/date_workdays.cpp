// Date and time: working days (NETWORKDAYS, WORKDAY and their variants with a chosen
// weekend), skipping weekends and a list of holidays.

#include "formula/function_registry.h"
#include "formula/functions/function_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace xl::formula {
namespace {

using namespace xl::functions;

// The days off of a week, Monday 0 .. Sunday 6, and the holidays.
struct Calendar {
    std::array<bool, 7> weekend{false, false, false, false, false, true, true};
    std::set<double> holidays;
    numfmt::DateSystem sys = numfmt::DateSystem::Date1900;

    int workdaysPerWeek() const { return static_cast<int>(std::count(weekend.begin(), weekend.end(), false)); }
    bool isWorkday(double serial) const
    {
        return !weekend[static_cast<std::size_t>((numfmt::weekday(serial, sys) + 5) % 7)] && holidays.count(serial) == 0;
    }
    // Holidays on working days in (from, to].
    int holidaysWithin(double from, double to) const
    {
        int n = 0;
        for (auto it = holidays.upper_bound(from); it != holidays.end() && *it <= to; ++it)
            n += weekend[static_cast<std::size_t>((numfmt::weekday(*it, sys) + 5) % 7)] ? 0 : 1;
        return n;
    }
};

// The weekend argument: 1..7 two days (Saturday and Sunday .. Friday and Saturday),
// 11..17 one day (Sunday .. Saturday), or seven '0'/'1' characters from Monday on.
std::optional<ErrorValue> readWeekend(CallContext& call, int index, Calendar& cal)
{
    if (call.isMissing(index))
        return std::nullopt;
    const Value w = call.scalar(call.arg(index));
    if (w.isError())
        return w.error();
    if (w.isText()) {
        const std::string& s = w.text();
        if (s.size() != 7 || s.find_first_not_of("01") != std::string::npos)
            return ErrorValue::Value;
        for (std::size_t k = 0; k < 7; ++k)
            cal.weekend[k] = s[k] == '1';
        return std::nullopt;
    }
    if (w.isBoolean())
        return ErrorValue::Value;
    const double code = w.isEmpty() ? 1 : std::trunc(w.number());
    cal.weekend.fill(false);
    if (code >= 1 && code <= 7) {
        const auto n = static_cast<std::size_t>(code);
        cal.weekend[(n + 4) % 7] = cal.weekend[(n + 5) % 7] = true;
    } else if (code >= 11 && code <= 17) {
        cal.weekend[static_cast<std::size_t>(code - 12 + 7) % 7] = true;
    } else {
        return ErrorValue::Num;
    }
    return std::nullopt;
}

// The holidays: numbers and dates written as text from a reference or array (empty
// cells skipped, other values #VALUE!), or one date given directly.
std::optional<ErrorValue> readHolidays(CallContext& call, int index, Calendar& cal)
{
    if (call.isMissing(index))
        return std::nullopt;
    const Value& h = call.arg(index);
    if (!h.isReference() && !h.isArray()) {
        double d = 0;
        ErrorValue e{};
        if (h.isBoolean() || !take(call.number(index), d, e))
            return h.isBoolean() ? ErrorValue::Value : e;
        cal.holidays.insert(std::floor(d));
        return std::nullopt;
    }
    std::optional<ErrorValue> err;
    const bool d1904 = cal.sys == numfmt::DateSystem::Date1904;
    call.forEachValue(h, [&](const Value& v, bool) {
        const auto fromText = v.isText() ? textToNumber(v.text(), d1904) : std::nullopt;
        if (v.isNumber() || fromText)
            cal.holidays.insert(std::floor(fromText ? *fromText : v.number()));
        else if (v.isError())
            err = v.error();
        else if (!v.isEmpty())
            err = ErrorValue::Value;
        return !err;
    });
    for (double d : cal.holidays)
        if (d < 0)
            return ErrorValue::Num;
    return err;
}

// The start (and end or day count) as whole days, the weekend and the holidays.
struct WorkdayArgs {
    double first = 0, second = 0;
    Calendar cal;
    std::optional<ErrorValue> error;
    WorkdayArgs(CallContext& call, bool withWeekend, bool secondIsDate)
    {
        NumberArgs n(call, {0, 0}, true);
        error = n.error;
        cal.sys = dateSystem(call);
        const double max = numfmt::maxSerial(cal.sys);
        first = std::floor(n.v[0]);
        second = secondIsDate ? std::floor(n.v[1]) : std::trunc(n.v[1]);
        if (!error && (first < 0 || first > max || (secondIsDate && (second < 0 || second > max))))
            error = ErrorValue::Num;
        if (!error && withWeekend)
            error = readWeekend(call, 2, cal);
        if (!error)
            error = readHolidays(call, withWeekend ? 3 : 2, cal);
    }
};

template <bool Intl>
Value networkDays(CallContext& call)
{
    WorkdayArgs a(call, Intl, true);
    if (a.error)
        return *a.error;
    const double from = std::min(a.first, a.second), to = std::max(a.first, a.second);
    // Whole weeks at once, then the days left over one by one.
    const double weeks = std::floor((to - from + 1) / 7);
    double count = weeks * a.cal.workdaysPerWeek() - a.cal.holidaysWithin(from - 1, from - 1 + weeks * 7);
    for (double d = from + weeks * 7; d <= to; ++d)
        count += a.cal.isWorkday(d) ? 1 : 0;
    return a.first > a.second ? -count : count;
}

template <bool Intl>
Value workday(CallContext& call)
{
    WorkdayArgs a(call, Intl, false);
    if (a.error)
        return *a.error;
    const int perWeek = a.cal.workdaysPerWeek();
    if (perWeek == 0)
        return ErrorValue::Value;
    const double step = a.second < 0 ? -1 : 1;
    double remaining = std::fabs(a.second), day = a.first;
    const double max = numfmt::maxSerial(a.cal.sys);
    while (remaining > 0) {
        if (day < 0 || day > max)
            return ErrorValue::Num;
        if (remaining > 2.0 * perWeek) {
            // Whole weeks hold perWeek working days, less the holidays among them.
            const double weeks = std::floor(remaining / perWeek) - 1;
            const double next = day + step * weeks * 7;
            const int off = step > 0 ? a.cal.holidaysWithin(day, next) : a.cal.holidaysWithin(next - 1, day - 1);
            remaining -= weeks * perWeek - off;
            day = next;
            continue;
        }
        day += step;
        if (a.cal.isWorkday(day))
            --remaining;
    }
    if (day < 0 || day > max)
        return ErrorValue::Num;
    return day;
}

}  // namespace

void registerDateWorkdayFunctions(FunctionRegistry& r)
{
    r.add({"NETWORKDAYS", 2, 3, "vvr", fnflag::IntersectsReferences, networkDays<false>});
    r.add({"NETWORKDAYS.INTL", 2, 4, "vvvr", 0, networkDays<true>});
    r.add({"WORKDAY", 2, 3, "vvr", fnflag::IntersectsReferences, workday<false>});
    r.add({"WORKDAY.INTL", 2, 4, "vvvr", 0, workday<true>});
}

}  // namespace xl::formula
