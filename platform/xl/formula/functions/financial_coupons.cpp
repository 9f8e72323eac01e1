// Financial: the coupon dates and day counts of a bond (COUPPCD, COUPNCD, COUPNUM,
// COUPDAYBS, COUPDAYS, COUPDAYSNC). Coupon dates step back from maturity by 12 /
// frequency months; when maturity is a month's last day, so is every coupon date.

#include "formula/function_registry.h"
#include "formula/functions/financial_coupon_dates.h"
#include "formula/functions/function_support.h"

#include <cmath>

namespace xl::formula {
namespace {

using namespace xl::functions;

enum class Coupon { Previous, Next, Count, DaysBefore, Days, DaysAfter };

template <Coupon C>
Value coupon(CallContext& call)
{
    NumberArgs a(call, {0, 0, 0, 0}, true);
    if (a.error)
        return *a.error;
    const double frequency = std::trunc(a.v[2]), basis = std::trunc(a.v[3]);
    if (!validCouponFrequency(frequency) || !validDayCountBasis(basis))
        return ErrorValue::Num;
    const auto p = couponPeriod(dateSystem(call), std::floor(a.v[0]), std::floor(a.v[1]), static_cast<int>(frequency),
                                static_cast<int>(basis));
    if (!p)
        return ErrorValue::Num;
    switch (C) {
    case Coupon::Previous: return p->previous;
    case Coupon::Next: return p->next;
    case Coupon::Count: return static_cast<double>(p->count);
    case Coupon::DaysBefore: return p->daysBefore;
    case Coupon::Days: return p->days;
    case Coupon::DaysAfter: return p->daysAfter;
    }
    return ErrorValue::Num;
}

}  // namespace

void registerFinancialCouponFunctions(FunctionRegistry& r)
{
    r.add({"COUPPCD", 3, 4, "v", fnflag::IntersectsReferences, coupon<Coupon::Previous>});
    r.add({"COUPNCD", 3, 4, "v", fnflag::IntersectsReferences, coupon<Coupon::Next>});
    r.add({"COUPNUM", 3, 4, "v", fnflag::IntersectsReferences, coupon<Coupon::Count>});
    r.add({"COUPDAYBS", 3, 4, "v", fnflag::IntersectsReferences, coupon<Coupon::DaysBefore>});
    r.add({"COUPDAYS", 3, 4, "v", fnflag::IntersectsReferences, coupon<Coupon::Days>});
    r.add({"COUPDAYSNC", 3, 4, "v", fnflag::IntersectsReferences, coupon<Coupon::DaysAfter>});
}

}  // namespace xl::formula
