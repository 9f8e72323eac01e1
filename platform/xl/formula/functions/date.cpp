// Date and time functions, in the date system of the calling cell's book.

#include "formula/function_registry.h"
#include "formula/functions/date_arithmetic.h"
#include "formula/functions/function_support.h"

#include <cmath>

namespace xl::formula {
namespace {

using namespace xl::functions;

Value optionalSerial(const std::optional<double>& s)
{
    return s ? Value(*s) : Value(ErrorValue::Num);
}

Value fnDate(CallContext& call)
{
    NumberArgs a(call, {0, 0, 0});
    if (a.error)
        return *a.error;
    return optionalSerial(dateSerial(dateSystem(call), a.v[0], a.v[1], a.v[2]));
}

Value fnTime(CallContext& call)
{
    NumberArgs a(call, {0, 0, 0});
    if (a.error)
        return *a.error;
    const double h = std::trunc(a.v[0]), m = std::trunc(a.v[1]), s = std::trunc(a.v[2]);
    if (h > 32767 || m > 32767 || s > 32767)
        return ErrorValue::Num;
    const double total = h * 3600 + m * 60 + s;
    if (total < 0)
        return ErrorValue::Num;
    return std::fmod(total, 86400) / 86400;
}

// A date and time written as text, as a serial; only text is taken: a number is #VALUE!.
std::variant<double, ErrorValue> serialFromText(CallContext& call)
{
    const Value v = call.scalar(call.arg(0));
    if (v.isError())
        return v.error();
    if (!v.isText())
        return ErrorValue::Value;
    const auto serial = dateTimeFromText(v.text(), uses1904(call));
    if (!serial)
        return ErrorValue::Value;
    return *serial;
}

// TIMEVALUE(time_text): the fraction of a day a time written as text stands for; a
// date in the text is read and left out.
Value fnTimeValue(CallContext& call)
{
    const auto serial = serialFromText(call);
    if (const auto* e = std::get_if<ErrorValue>(&serial))
        return *e;
    return std::get<double>(serial) - std::floor(std::get<double>(serial));
}

// DATEVALUE(date_text): the whole day of a date written as text; a time alone is no date.
Value fnDateValue(CallContext& call)
{
    const auto serial = serialFromText(call);
    if (const auto* e = std::get_if<ErrorValue>(&serial))
        return *e;
    const double day = std::floor(std::get<double>(serial));
    if (day < 1 || day > numfmt::maxSerial(dateSystem(call)))
        return ErrorValue::Value;
    return day;
}

enum class Part { Year, Month, Day, Hour, Minute, Second };

template <Part P>
Value datePart(CallContext& call)
{
    NumberArgs a(call, {0});
    if (a.error)
        return *a.error;
    const double serial = a.v[0];
    if (serial < 0)
        return ErrorValue::Num;
    if constexpr (P == Part::Hour || P == Part::Minute || P == Part::Second) {
        const ClockTime t = clockTime(serial);
        return static_cast<double>(P == Part::Hour ? t.hour : P == Part::Minute ? t.minute : t.second);
    } else {
        const auto d = civilDate(dateSystem(call), serial);
        if (!d)
            return ErrorValue::Num;
        return static_cast<double>(P == Part::Year ? d->year : P == Part::Month ? d->month : d->day);
    }
}

// NOW comes from the host in the 1900 system.
double now(CallContext& call)
{
    const double n = call.host().now();
    return dateSystem(call) == DateSystem::Date1904 ? n - numfmt::kDate1904Offset : n;
}

Value fnNow(CallContext& call) { return now(call); }
Value fnToday(CallContext& call) { return std::floor(now(call)); }

Value fnWeekday(CallContext& call)
{
    NumberArgs a(call, {0, 1});
    if (a.error)
        return *a.error;
    const double serial = std::floor(a.v[0]);
    const double type = std::trunc(a.v[1]);
    if (serial < 0 || serial > numfmt::maxSerial(dateSystem(call)))
        return ErrorValue::Num;
    const int sunday1 = numfmt::weekday(serial, dateSystem(call));  // 1 = Sunday .. 7 = Saturday
    // Day number when the week starts on `first` (1 = Sunday .. 7 = Saturday), counted from `base`.
    auto from = [&](int first, int base) { return static_cast<double>((sunday1 - first + 7) % 7 + base); };
    if (type == 1 || type == 17)
        return from(1, 1);
    if (type == 2 || type == 11)
        return from(2, 1);
    if (type == 3)
        return from(2, 0);
    if (type >= 12 && type <= 16)
        return from(static_cast<int>(type) - 9, 1);
    return ErrorValue::Num;
}

template <bool MonthEnd>
Value monthStep(CallContext& call)
{
    // A logical value is no date or count of months here, from a cell or not.
    for (int i = 0; i < 2; ++i)
        if (call.scalar(call.arg(i)).isBoolean())
            return ErrorValue::Value;
    NumberArgs a(call, {0, 0});
    if (a.error)
        return *a.error;
    if (a.v[0] < 0)
        return ErrorValue::Num;
    return optionalSerial(addMonths(dateSystem(call), std::floor(a.v[0]), a.v[1], MonthEnd));
}

Value fnDays360(CallContext& call)
{
    NumberArgs a(call, {0, 0});
    if (a.error)
        return *a.error;
    bool european = false;
    ErrorValue e{};
    if (!take(booleanArg(call, 2, false), european, e))
        return e;
    if (a.v[0] < 0 || a.v[1] < 0)
        return ErrorValue::Num;
    return optionalSerial(days360(dateSystem(call), a.v[0], a.v[1], european));
}

}  // namespace

void registerDateFunctions(FunctionRegistry& r)
{
    r.add({"DATE", 3, 3, "v", 0, fnDate});
    r.add({"TIME", 3, 3, "v", 0, fnTime});
    r.add({"TIMEVALUE", 1, 1, "v", 0, fnTimeValue});
    r.add({"DATEVALUE", 1, 1, "v", 0, fnDateValue});
    r.add({"YEAR", 1, 1, "v", 0, datePart<Part::Year>});
    r.add({"MONTH", 1, 1, "v", 0, datePart<Part::Month>});
    r.add({"DAY", 1, 1, "v", 0, datePart<Part::Day>});
    r.add({"HOUR", 1, 1, "v", 0, datePart<Part::Hour>});
    r.add({"MINUTE", 1, 1, "v", 0, datePart<Part::Minute>});
    r.add({"SECOND", 1, 1, "v", 0, datePart<Part::Second>});
    r.add({"TODAY", 0, 0, "", fnflag::Volatile, fnToday});
    r.add({"NOW", 0, 0, "", fnflag::Volatile, fnNow});
    r.add({"WEEKDAY", 1, 2, "v", 0, fnWeekday});
    r.add({"EDATE", 2, 2, "v", fnflag::IntersectsReferences, monthStep<false>});
    r.add({"EOMONTH", 2, 2, "v", fnflag::IntersectsReferences, monthStep<true>});
    r.add({"DAYS360", 2, 3, "v", 0, fnDays360});
}

}  // namespace xl::formula
