// Financial: depreciation by accounting period in the French manner, straight-line
// (AMORLINC) and declining with a coefficient by the asset's life (AMORDEGRC). Period 0
// runs from the purchase to the end of the first period and takes its share of a
// year's depreciation.

#include "formula/function_registry.h"
#include "formula/functions/date_arithmetic.h"
#include "formula/functions/function_support.h"

#include <cmath>

namespace xl::formula {
namespace {

using namespace xl::functions;

// The arguments both take: cost, date_purchased, first_period, salvage, period, rate, [basis].
struct Asset {
    double cost = 0, salvage = 0, rate = 0;
    double period = 0;     // whole periods, 0 the first
    double firstYear = 0;  // the first period's fraction of a year
};

// #NUM! for a negative cost, salvage or period, a salvage above the cost, a rate not
// above 0, a purchase after the end of the first period, and a basis outside 0..4.
std::variant<Asset, ErrorValue> asset(CallContext& call)
{
    NumberArgs a(call, {0, 0, 0, 0, 0, 0, 0}, true);
    if (a.error)
        return *a.error;
    Asset s;
    s.cost = a.v[0];
    s.salvage = a.v[3];
    s.period = std::trunc(a.v[4]);
    s.rate = a.v[5];
    const double purchased = std::floor(a.v[1]), firstEnd = std::floor(a.v[2]), basis = std::trunc(a.v[6]);
    if (s.cost < 0 || s.salvage < 0 || s.salvage > s.cost || s.period < 0 || s.rate <= 0 || purchased < 0 ||
        purchased > firstEnd || basis < 0 || basis > 4)
        return ErrorValue::Num;
    const auto years = yearFraction(dateSystem(call), purchased, firstEnd, static_cast<int>(basis));
    if (!years)
        return ErrorValue::Num;
    s.firstYear = *years;
    return s;
}

// AMORLINC: cost x rate a year until cost - salvage is reached; the period that
// reaches it takes what is left.
Value fnAmorlinc(CallContext& call)
{
    auto r = asset(call);
    if (auto* e = std::get_if<ErrorValue>(&r))
        return *e;
    const Asset& s = std::get<Asset>(r);
    const double yearly = s.cost * s.rate, first = s.firstYear * yearly, depreciable = s.cost - s.salvage;
    if (s.period == 0)
        return numberResult(std::min(first, depreciable));
    const double fullYears = std::floor((depreciable - first) / yearly);
    if (s.period <= fullYears)
        return numberResult(yearly);
    if (s.period == fullYears + 1)
        return numberResult(std::max(0.0, depreciable - first - fullYears * yearly));
    return 0.0;
}

constexpr double kMaxPeriods = 1e7;

// AMORDEGRC: the rate times 1.5 for a life (1 / rate) of 3 to 4 years, 2 for 5 to 6
// years and 2.5 beyond; lives between 0 and 3 other than whole years, and between 4 and
// 5, are #NUM!. Each period takes the raised rate of the remaining value, rounded to
// a whole number; the period before the life's last takes half the remaining value and
// the last all of it. Once the depreciation has passed cost - salvage, nothing more.
Value fnAmordegrc(CallContext& call)
{
    auto r = asset(call);
    if (auto* e = std::get_if<ErrorValue>(&r))
        return *e;
    const Asset& s = std::get<Asset>(r);
    const double life = 1 / s.rate;
    if ((life < 3 && life != std::floor(life)) || (life > 4 && life < 5))
        return ErrorValue::Num;
    const double coefficient = life < 3 ? 1 : life <= 4 ? 1.5 : life <= 6 ? 2 : 2.5;
    const double rate = s.rate * coefficient, depreciable = s.cost - s.salvage;
    // Periods 0 to lastPeriod span the life, the first one counting as a year.
    const double lastPeriod = std::ceil(life) - 1;
    if (s.period > lastPeriod)
        return 0.0;
    if (s.period > kMaxPeriods)  // walked period by period: refuse a hostile count
        return ErrorValue::Num;
    double dep = std::round(s.firstYear * rate * s.cost), total = dep;
    for (double p = 1; p <= s.period; ++p) {
        const double remaining = s.cost - total;
        if (total > depreciable)
            return 0.0;
        dep = p == lastPeriod ? remaining : std::round(remaining * (p == lastPeriod - 1 ? 0.5 : rate));
        total += dep;
    }
    return numberResult(dep);
}

}  // namespace

void registerAmortizationFunctions(FunctionRegistry& r)
{
    r.add({"AMORLINC", 6, 7, "v", fnflag::IntersectsReferences, fnAmorlinc});
    r.add({"AMORDEGRC", 6, 7, "v", fnflag::IntersectsReferences, fnAmordegrc});
}

}  // namespace xl::formula
