// Financial: bonds paying periodic coupons (PRICE, YIELD, DURATION, MDURATION), per
// 100 of face value, on the coupon calendar of the COUP* functions. Cash flows are
// discounted per coupon period; the first one lies DSC/E of a period away (DSC the
// days to the next coupon, E the days of the current period).

#include "formula/function_registry.h"
#include "formula/functions/financial_coupon_dates.h"
#include "formula/functions/function_support.h"

#include <cmath>

namespace xl::formula {
namespace {

using namespace xl::functions;

struct Bond {
    CouponPeriod period;
    double frequency = 1;
    double coupon = 0;        // paid each period: 100 x rate / frequency
    double redemption = 100;  // paid at maturity with the last coupon

    double accrued() const { return coupon * period.daysBefore / period.days; }

    // The present value of the cash flows (the price with accrued interest) at a yield,
    // its derivative by the yield, and the sum of the flows' discounted times in periods.
    struct Value {
        double pv = 0, slope = 0, weightedTimes = 0;
    };
    Value discounted(double yield) const
    {
        const double growth = 1 + yield / frequency;
        const double first = period.daysAfter / period.days;
        Value v;
        for (double k = 0; k < period.count; ++k) {
            const double t = k + first;
            const double flow = k + 1 < period.count ? coupon : coupon + redemption;
            const double pv = flow / std::pow(growth, t);
            v.pv += pv;
            v.weightedTimes += t * pv;
            v.slope -= t * pv / growth / frequency;
        }
        return v;
    }
};

// The arguments settlement, maturity, the numbers of the function, frequency, [basis]:
// numbers all (TRUE and FALSE are #VALUE!), dates as whole days, frequency and basis
// truncated; `numbers` is how many come between maturity and frequency. #NUM! for a
// frequency other than 1, 2 or 4, a basis outside 0..4 or a period couponPeriod refuses.
struct BondArgs {
    NumberArgs a;
    std::optional<ErrorValue> error;
    Bond bond;

    BondArgs(CallContext& call, int numbers) : a(call, {0, 0, 0, 0, 0, 0, 0}, true)
    {
        if (a.error) {
            error = a.error;
            return;
        }
        const double frequency = std::trunc(a.v[2 + numbers]), basis = std::trunc(a.v[3 + numbers]);
        const auto s = validCouponFrequency(frequency) && validDayCountBasis(basis)
                           ? couponPeriod(dateSystem(call), std::floor(a.v[0]), std::floor(a.v[1]),
                                          static_cast<int>(frequency), static_cast<int>(basis))
                           : std::nullopt;
        if (!s) {
            error = ErrorValue::Num;
            return;
        }
        bond.period = *s;
        bond.frequency = frequency;
        bond.coupon = 100 * a.v[2] / frequency;
    }
};

// PRICE of a yield: within the last coupon period, simple interest on the last flow.
double price(const Bond& b, double yield)
{
    const CouponPeriod& s = b.period;
    if (s.count <= 1) {
        const double toRedemption = s.days - s.daysBefore;
        return (b.coupon + b.redemption) / (1 + yield / b.frequency * toRedemption / s.days) - b.accrued();
    }
    return b.discounted(yield).pv - b.accrued();
}

// The yield at which the bond's price is `target`. The price falls as the yield rises
// (from infinity near a yield of -frequency), so the root is kept in a bracket: Newton's
// step is taken where it stays inside and at least halves the step before, the bracket
// is halved otherwise (far below the root the price is so steep that Newton crawls).
std::optional<double> solveYield(const Bond& b, double target, double guess)
{
    double low = -b.frequency, high = std::max(guess, 1.0);
    for (int i = 0; i < 64 && price(b, high) > target; ++i)
        high *= 2;
    if (price(b, high) > target)
        return std::nullopt;
    double y = guess > low && guess < high ? guess : (low + high) / 2;
    double step = high - low;
    for (int i = 0; i < 300; ++i) {
        const auto v = b.discounted(y);
        const double diff = v.pv - b.accrued() - target;
        if (diff == 0)
            return y;
        (diff > 0 ? low : high) = y;
        double next = y - diff / v.slope;
        if (!(next > low && next < high) || std::fabs(next - y) * 2 > std::fabs(step))
            next = (low + high) / 2;
        step = next - y;
        if (std::fabs(step) <= 1e-15 * std::max(1.0, std::fabs(y)))
            return next;
        y = next;
    }
    return std::nullopt;
}

// PRICE(settlement, maturity, rate, yld, redemption, frequency, [basis]).
Value fnPrice(CallContext& call)
{
    BondArgs b(call, 3);
    if (b.error)
        return *b.error;
    const double rate = b.a.v[2], yield = b.a.v[3];
    b.bond.redemption = b.a.v[4];
    if (rate < 0 || yield < 0 || b.bond.redemption <= 0)
        return ErrorValue::Num;
    return numberResult(price(b.bond, yield));
}

// YIELD(settlement, maturity, rate, pr, redemption, frequency, [basis]): within the last
// coupon period the documented closed form, before it the yield PRICE turns into pr.
Value fnYield(CallContext& call)
{
    BondArgs b(call, 3);
    if (b.error)
        return *b.error;
    const double rate = b.a.v[2], pr = b.a.v[3];
    const Bond& bond = b.bond;
    b.bond.redemption = b.a.v[4];
    if (rate < 0 || pr <= 0 || bond.redemption <= 0)
        return ErrorValue::Num;
    const CouponPeriod& s = bond.period;
    if (s.count <= 1) {
        const double paid = (pr + bond.accrued()) / 100;
        const double received = (bond.redemption + bond.coupon) / 100;
        return numberResult((received - paid) / paid * bond.frequency * s.days / (s.days - s.daysBefore));
    }
    const auto y = solveYield(bond, pr, rate > 0 ? rate : 0.1);
    return y ? numberResult(*y) : Value(ErrorValue::Num);
}

// DURATION(settlement, maturity, coupon, yld, frequency, [basis]): the Macaulay
// duration in years; MDURATION divides it by 1 + yld / frequency.
template <bool Modified>
Value fnDuration(CallContext& call)
{
    BondArgs b(call, 2);
    if (b.error)
        return *b.error;
    const double coupon = b.a.v[2], yield = b.a.v[3];
    if (coupon < 0 || yield < 0)
        return ErrorValue::Num;
    const auto v = b.bond.discounted(yield);
    const double years = v.weightedTimes / v.pv / b.bond.frequency;
    return numberResult(Modified ? years / (1 + yield / b.bond.frequency) : years);
}

}  // namespace

void registerBondFunctions(FunctionRegistry& r)
{
    r.add({"PRICE", 6, 7, "v", fnflag::IntersectsReferences, fnPrice});
    r.add({"YIELD", 6, 7, "v", fnflag::IntersectsReferences, fnYield});
    r.add({"DURATION", 5, 6, "v", fnflag::IntersectsReferences, fnDuration<false>});
    r.add({"MDURATION", 5, 6, "v", fnflag::IntersectsReferences, fnDuration<true>});
}

}  // namespace xl::formula
