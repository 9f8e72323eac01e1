// Financial: interest accrued on a security, paying periodic interest (ACCRINT) or
// interest at maturity (ACCRINTM).

#include "formula/function_registry.h"
#include "formula/functions/financial_coupon_dates.h"
#include "formula/functions/function_support.h"

#include <algorithm>
#include <cmath>

namespace xl::formula {
namespace {

using namespace xl::functions;

// The par value the program assumes when the argument is left out.
constexpr double kDefaultPar = 1000;

// ACCRINT(issue, first_interest, settlement, rate, [par], frequency, [basis], [calc_method]):
// par x rate / frequency x the sum, over the coupon periods of first_interest's
// calendar that the accrual spans, of the days accrued in the period over its normal
// length. The accrual runs from issue, or with calc_method FALSE and settlement past
// the first interest date, from the last coupon date on or before settlement.
Value fnAccrint(CallContext& call)
{
    NumberArgs a(call, {0, 0, 0, 0, kDefaultPar, 0, 0}, true);
    if (a.error)
        return *a.error;
    bool fromIssue = true;
    ErrorValue e{};
    if (!take(booleanArg(call, 7, true), fromIssue, e))
        return e;
    const double issue = std::floor(a.v[0]), firstInterest = std::floor(a.v[1]), settlement = std::floor(a.v[2]);
    const double rate = a.v[3], par = call.isMissing(4) ? kDefaultPar : a.v[4];
    const double frequency = std::trunc(a.v[5]), basis = std::trunc(a.v[6]);
    if (rate <= 0 || par <= 0 || !validCouponFrequency(frequency) || !validDayCountBasis(basis) || issue < 0 ||
        issue >= settlement)
        return ErrorValue::Num;
    const DateSystem sys = dateSystem(call);
    const auto anchor = civilDate(sys, firstInterest);
    if (!anchor || !civilDate(sys, settlement))
        return ErrorValue::Num;
    const int freq = static_cast<int>(frequency), dayBasis = static_cast<int>(basis);
    const CouponCalendar calendar(sys, *anchor, freq);
    double start = issue;
    if (!fromIssue && settlement > firstInterest) {
        const auto steps = calendar.stepsBack(settlement);
        const auto lastCoupon = steps ? calendar.date(*steps) : std::nullopt;
        if (!lastCoupon)
            return ErrorValue::Num;
        start = *lastCoupon;
    }
    const auto first = calendar.stepsBack(start);
    if (!first)
        return ErrorValue::Num;
    double periods = 0;
    for (int steps = *first;; --steps) {
        const auto from = calendar.date(steps), to = calendar.date(steps - 1);
        if (!from || !to)
            return ErrorValue::Num;
        if (*from >= settlement)
            break;
        periods += couponPeriodShare(sys, std::max(start, *from), std::min(settlement, *to), *from, *to, freq, dayBasis);
    }
    return numberResult(par * rate / frequency * periods);
}

// ACCRINTM(issue, settlement, rate, [par], [basis]): par x rate x the years from issue
// to settlement on the basis.
Value fnAccrintm(CallContext& call)
{
    NumberArgs a(call, {0, 0, 0, kDefaultPar, 0}, true);
    if (a.error)
        return *a.error;
    const double issue = std::floor(a.v[0]), settlement = std::floor(a.v[1]);
    const double rate = a.v[2], par = call.isMissing(3) ? kDefaultPar : a.v[3], basis = std::trunc(a.v[4]);
    if (rate <= 0 || par <= 0 || !validDayCountBasis(basis) || issue < 0 || issue >= settlement)
        return ErrorValue::Num;
    const auto years = yearFraction(dateSystem(call), issue, settlement, static_cast<int>(basis));
    return years ? numberResult(par * rate * *years) : Value(ErrorValue::Num);
}

}  // namespace

void registerAccruedInterestFunctions(FunctionRegistry& r)
{
    r.add({"ACCRINT", 6, 8, "v", fnflag::IntersectsReferences, fnAccrint});
    r.add({"ACCRINTM", 3, 5, "v", fnflag::IntersectsReferences, fnAccrintm});
}

}  // namespace xl::formula
