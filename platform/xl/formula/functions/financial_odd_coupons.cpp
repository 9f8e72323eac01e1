// Financial: bonds whose first or last coupon period is not of the normal length
// (ODDFPRICE, ODDFYIELD, ODDLPRICE, ODDLYIELD). The odd period is cut into the normal
// periods of the bond's coupon calendar ("quasi-coupon" periods); each part counts its
// days over its period's normal length.

#include "formula/function_registry.h"
#include "formula/functions/financial_coupon_dates.h"
#include "formula/functions/function_support.h"

#include <algorithm>
#include <cmath>

namespace xl::formula {
namespace {

using namespace xl::functions;

// The sums over the quasi-coupon periods of an odd period, each part in periods.
struct OddPeriod {
    double coupon = 0;   // days the odd coupon pays for
    double accrued = 0;  // days accrued by settlement
    double left = 0;     // days from settlement to the period's end (odd last period)
};

// Adds the quasi-coupon periods of `calendar` from the one holding `start` up to its
// anchor (the first coupon or maturity): the days from `start`, those to `settlement`
// and those from it. Empty when a date falls outside the date system.
std::optional<OddPeriod> oddPeriod(DateSystem sys, const CouponCalendar& calendar, double start, double settlement,
                                   int frequency, int basis)
{
    const auto first = calendar.stepsBack(start);
    if (!first)
        return std::nullopt;
    OddPeriod sum;
    for (int steps = *first; steps > 0; --steps) {
        const auto from = calendar.date(steps), to = calendar.date(steps - 1);
        if (!from || !to)
            return std::nullopt;
        const auto share = [&](double a, double b) { return couponPeriodShare(sys, a, b, *from, *to, frequency, basis); };
        const double begin = std::max(start, *from);
        sum.coupon += share(begin, *to);
        if (settlement > begin)
            sum.accrued += share(begin, std::min(settlement, *to));
        if (settlement < *to)
            sum.left += share(std::max(settlement, begin), *to);
    }
    return sum;
}

// The price per 100 of a bond with an odd first period at a yield, and the price's
// derivative by the yield. Discounting counts from settlement: `toNext` periods to the
// next quasi-coupon date, `whole` more to the first coupon, then `regular` coupons.
struct OddFirstBond {
    double redemption = 0, coupon = 0;  // coupon: 100 x rate / frequency
    int frequency = 2;
    double toNext = 0, whole = 0, regular = 0;
    OddPeriod odd;

    double price(double yield, double* slope = nullptr) const
    {
        const double v = 1 + yield / frequency;
        double pv = 0, dpv = 0;
        const auto add = [&](double amount, double periods) {
            const double d = amount * std::pow(v, -periods);
            pv += d;
            dpv -= periods * d / v / frequency;
        };
        add(redemption, regular + whole + toNext);
        add(coupon * odd.coupon, whole + toNext);
        for (double k = 1; k <= regular; ++k)
            add(coupon, k + whole + toNext);
        if (slope)
            *slope = dpv;
        return pv - coupon * odd.accrued;
    }
};

// Reads settlement, maturity, issue, first_coupon, rate, yld or pr, redemption,
// frequency, [basis]; #NUM! unless maturity > first_coupon > settlement > issue, for a
// negative rate, a redemption not above 0, and a bad frequency or basis. `priceOrYield`
// is the sixth argument, checked by the caller.
std::variant<OddFirstBond, ErrorValue> oddFirstBond(CallContext& call, double& priceOrYield)
{
    NumberArgs a(call, {0, 0, 0, 0, 0, 0, 0, 0, 0}, true);
    if (a.error)
        return *a.error;
    const double settlement = std::floor(a.v[0]), maturity = std::floor(a.v[1]), issue = std::floor(a.v[2]);
    const double firstCoupon = std::floor(a.v[3]), rate = a.v[4], redemption = a.v[6];
    const double frequency = std::trunc(a.v[7]), basis = std::trunc(a.v[8]);
    priceOrYield = a.v[5];
    if (rate < 0 || redemption <= 0 || !validCouponFrequency(frequency) || !validDayCountBasis(basis) || issue < 0 ||
        !(issue < settlement && settlement < firstCoupon && firstCoupon < maturity))
        return ErrorValue::Num;
    const DateSystem sys = dateSystem(call);
    const auto first = civilDate(sys, firstCoupon), end = civilDate(sys, maturity);
    if (!first || !end)
        return ErrorValue::Num;
    const int freq = static_cast<int>(frequency), dayBasis = static_cast<int>(basis);
    const CouponCalendar quasi(sys, *first, freq);
    const auto odd = oddPeriod(sys, quasi, issue, settlement, freq, dayBasis);
    const auto settled = quasi.stepsBack(settlement);
    const auto regular = CouponCalendar(sys, *end, freq).stepsBack(firstCoupon);
    if (!odd || !settled || !regular)
        return ErrorValue::Num;
    const auto from = quasi.date(*settled), to = quasi.date(*settled - 1);
    if (!from || !to)
        return ErrorValue::Num;
    OddFirstBond b;
    b.redemption = redemption;
    b.coupon = 100 * rate / frequency;
    b.frequency = freq;
    b.odd = *odd;
    b.whole = *settled - 1;
    b.regular = *regular;
    // As COUPDAYSNC counts it: on a 30/360 basis, the period's days less those gone.
    const double length = couponPeriodDays(*from, *to, freq, dayBasis);
    const double gone = couponDayCount(sys, *from, settlement, dayBasis);
    b.toNext = (dayBasis == 0 || dayBasis == 4 ? length - gone : *to - settlement) / length;
    return b;
}

Value fnOddfprice(CallContext& call)
{
    double yield = 0;
    auto r = oddFirstBond(call, yield);
    if (auto* e = std::get_if<ErrorValue>(&r))
        return *e;
    if (yield < 0)
        return ErrorValue::Num;
    return numberResult(std::get<OddFirstBond>(r).price(yield));
}

// The yield at which the price is `target`: the price falls as the yield rises, so
// Newton's steps are kept inside a bracket that halves where they leave it.
std::optional<double> oddFirstYield(const OddFirstBond& b, double target)
{
    double low = -b.frequency * (1 - 1e-9), high = 1;
    while (b.price(high) > target) {
        high *= 2;
        if (high > 1e6)
            return std::nullopt;
    }
    if (b.price(low) < target)
        return std::nullopt;
    double y = std::min(std::max(0.1, low), high);
    for (int i = 0; i < 200; ++i) {
        double slope = 0;
        const double diff = b.price(y, &slope) - target;
        if (std::fabs(diff) < 1e-12 * std::max(1.0, target))
            return y;
        (diff > 0 ? low : high) = y;
        double next = slope < 0 ? y - diff / slope : (low + high) / 2;
        if (!(next > low && next < high))
            next = (low + high) / 2;
        if (std::fabs(next - y) < 1e-14)
            return next;
        y = next;
    }
    return y;
}

Value fnOddfyield(CallContext& call)
{
    double price = 0;
    auto r = oddFirstBond(call, price);
    if (auto* e = std::get_if<ErrorValue>(&r))
        return *e;
    if (price <= 0)
        return ErrorValue::Num;
    const auto y = oddFirstYield(std::get<OddFirstBond>(r), price);
    return y ? numberResult(*y) : Value(ErrorValue::Num);
}

// The odd last period: settlement, maturity, last_interest, rate, yld or pr,
// redemption, frequency, [basis]; #NUM! unless maturity > settlement > last_interest,
// for a negative rate, a redemption not above 0, and a bad frequency or basis.
struct OddLastBond {
    double redemption = 0, coupon = 0, frequency = 2;
    OddPeriod odd;
};

std::variant<OddLastBond, ErrorValue> oddLastBond(CallContext& call, double& priceOrYield)
{
    NumberArgs a(call, {0, 0, 0, 0, 0, 0, 0, 0}, true);
    if (a.error)
        return *a.error;
    const double settlement = std::floor(a.v[0]), maturity = std::floor(a.v[1]), lastInterest = std::floor(a.v[2]);
    const double rate = a.v[3], redemption = a.v[5], frequency = std::trunc(a.v[6]), basis = std::trunc(a.v[7]);
    priceOrYield = a.v[4];
    if (rate < 0 || redemption <= 0 || !validCouponFrequency(frequency) || !validDayCountBasis(basis) ||
        lastInterest < 0 || !(lastInterest < settlement && settlement < maturity))
        return ErrorValue::Num;
    const DateSystem sys = dateSystem(call);
    const auto end = civilDate(sys, maturity);
    if (!end)
        return ErrorValue::Num;
    const int freq = static_cast<int>(frequency);
    // The quasi-coupon periods step back from maturity.
    const auto odd = oddPeriod(sys, CouponCalendar(sys, *end, freq), lastInterest, settlement, freq,
                               static_cast<int>(basis));
    if (!odd)
        return ErrorValue::Num;
    return OddLastBond{redemption, 100 * rate / frequency, frequency, *odd};
}

// (redemption + the odd coupon) discounted simply over the days left, less the
// interest accrued.
Value fnOddlprice(CallContext& call)
{
    double yield = 0;
    auto r = oddLastBond(call, yield);
    if (auto* e = std::get_if<ErrorValue>(&r))
        return *e;
    if (yield < 0)
        return ErrorValue::Num;
    const auto& b = std::get<OddLastBond>(r);
    const double paid = b.redemption + b.coupon * b.odd.coupon;
    return numberResult(paid / (1 + b.odd.left * yield / b.frequency) - b.coupon * b.odd.accrued);
}

Value fnOddlyield(CallContext& call)
{
    double price = 0;
    auto r = oddLastBond(call, price);
    if (auto* e = std::get_if<ErrorValue>(&r))
        return *e;
    if (price <= 0)
        return ErrorValue::Num;
    const auto& b = std::get<OddLastBond>(r);
    const double paid = b.redemption + b.coupon * b.odd.coupon, cost = price + b.coupon * b.odd.accrued;
    return numberResult((paid - cost) / cost * b.frequency / b.odd.left);
}

}  // namespace

void registerOddCouponFunctions(FunctionRegistry& r)
{
    r.add({"ODDFPRICE", 8, 9, "v", fnflag::IntersectsReferences, fnOddfprice});
    r.add({"ODDFYIELD", 8, 9, "v", fnflag::IntersectsReferences, fnOddfyield});
    r.add({"ODDLPRICE", 7, 8, "v", fnflag::IntersectsReferences, fnOddlprice});
    r.add({"ODDLYIELD", 7, 8, "v", fnflag::IntersectsReferences, fnOddlyield});
}

}  // namespace xl::formula
