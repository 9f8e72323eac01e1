// Financial: securities sold at a discount or paying their interest at maturity
// (DISC, INTRATE, RECEIVED, PRICEDISC, YIELDDISC, PRICEMAT, YIELDMAT). Their terms are
// counted in years on YEARFRAC's day-count bases; prices are per 100 of face value.

#include "formula/function_registry.h"
#include "formula/functions/date_arithmetic.h"
#include "formula/functions/function_support.h"

#include <cmath>

namespace xl::formula {
namespace {

using namespace xl::functions;

// The arguments settlement, maturity, [issue], numbers..., [basis] as numbers (TRUE and
// FALSE are #VALUE!, written or from a cell), the dates as whole days. #NUM! for a
// settlement not before maturity or before issue, a date outside the system or a basis
// other than 0..4.
struct Security {
    NumberArgs a;
    std::optional<ErrorValue> error;
    DateSystem sys;
    int basis = 0;

    Security(CallContext& call, int basisAt, bool withIssue)
        : a(call, {0, 0, 0, 0, 0, 0}, true), sys(dateSystem(call))
    {
        if (a.error) {
            error = a.error;
            return;
        }
        const double b = std::trunc(a.v[basisAt]);
        const int dates = withIssue ? 3 : 2;
        for (int i = 0; i < dates; ++i) {
            a.v[i] = std::floor(a.v[i]);
            if (a.v[i] < 0 || !civilDate(sys, a.v[i]))
                error = ErrorValue::Num;
        }
        if (a.v[0] >= a.v[1] || (withIssue && a.v[2] > a.v[0]) || b < 0 || b > 4)
            error = ErrorValue::Num;
        else
            basis = static_cast<int>(b);
    }

    double settlement() const { return a.v[0]; }
    double maturity() const { return a.v[1]; }
    double issue() const { return a.v[2]; }

    // Years between two of the dates (in order).
    double years(double from, double to) const { return yearFraction(sys, from, to, basis).value_or(0); }
    double term() const { return years(settlement(), maturity()); }
};

// The functions of (settlement, maturity, x, y, [basis]) that need x and y above zero:
// a formula of x, y and the term in years.
template <double (*Formula)(double x, double y, double years)>
Value discountSecurity(CallContext& call)
{
    Security s(call, 4, false);
    if (s.error)
        return *s.error;
    const double x = s.a.v[2], y = s.a.v[3];
    if (x <= 0 || y <= 0)
        return ErrorValue::Num;
    return numberResult(Formula(x, y, s.term()));
}

// DISC(settlement, maturity, pr, redemption, [basis]): the discount rate.
double discountRate(double price, double redemption, double years) { return (redemption - price) / redemption / years; }
// INTRATE(settlement, maturity, investment, redemption, [basis]) and YIELDDISC(settlement,
// maturity, pr, redemption, [basis]): the simple rate of interest.
double simpleRate(double paid, double redemption, double years) { return (redemption - paid) / paid / years; }
// RECEIVED(settlement, maturity, investment, discount, [basis]): the amount at maturity.
double received(double investment, double discount, double years) { return investment / (1 - discount * years); }
// PRICEDISC(settlement, maturity, discount, redemption, [basis]).
double discountedPrice(double discount, double redemption, double years) { return redemption * (1 - discount * years); }

// PRICEMAT(settlement, maturity, issue, rate, yld, [basis]): interest accrues from
// issue and is paid with the redemption of 100.
Value fnPriceMat(CallContext& call)
{
    Security s(call, 5, true);
    const double rate = s.a.v[3], yield = s.a.v[4];
    if (s.error)
        return *s.error;
    if (rate < 0 || yield < 0)
        return ErrorValue::Num;
    const double atMaturity = 100 * (1 + s.years(s.issue(), s.maturity()) * rate);
    const double accrued = 100 * s.years(s.issue(), s.settlement()) * rate;
    return numberResult(atMaturity / (1 + s.term() * yield) - accrued);
}

// YIELDMAT(settlement, maturity, issue, rate, pr, [basis]).
Value fnYieldMat(CallContext& call)
{
    Security s(call, 5, true);
    const double rate = s.a.v[3], price = s.a.v[4];
    if (s.error)
        return *s.error;
    if (rate < 0 || price <= 0)
        return ErrorValue::Num;
    const double atMaturity = 1 + s.years(s.issue(), s.maturity()) * rate;
    const double paid = price / 100 + s.years(s.issue(), s.settlement()) * rate;
    return numberResult((atMaturity - paid) / paid / s.term());
}

}  // namespace

void registerBondFunctions(FunctionRegistry& r);  // functions/financial_bonds.cpp

void registerSecuritiesFunctions(FunctionRegistry& r)
{
    registerBondFunctions(r);
    r.add({"DISC", 4, 5, "v", fnflag::IntersectsReferences, discountSecurity<discountRate>});
    r.add({"INTRATE", 4, 5, "v", fnflag::IntersectsReferences, discountSecurity<simpleRate>});
    r.add({"RECEIVED", 4, 5, "v", fnflag::IntersectsReferences, discountSecurity<received>});
    r.add({"PRICEDISC", 4, 5, "v", fnflag::IntersectsReferences, discountSecurity<discountedPrice>});
    r.add({"YIELDDISC", 4, 5, "v", fnflag::IntersectsReferences, discountSecurity<simpleRate>});
    r.add({"PRICEMAT", 5, 6, "v", fnflag::IntersectsReferences, fnPriceMat});
    r.add({"YIELDMAT", 5, 6, "v", fnflag::IntersectsReferences, fnYieldMat});
}

}  // namespace xl::formula
