// Financial: interest rates (EFFECT, NOMINAL, RRI, MIRR), growth (PDURATION,
// FVSCHEDULE), the interest of a straight-line loan (ISPMT) and dollar prices written
// as fractions (DOLLARDE, DOLLARFR).

#include "formula/function_registry.h"
#include "formula/functions/function_support.h"

#include <cmath>
#include <vector>

namespace xl::formula {
namespace {

using namespace xl::functions;

Value fnEffect(CallContext& call)
{
    NumberArgs a(call, {0, 0}, true);
    if (a.error)
        return *a.error;
    const double rate = a.v[0], n = std::trunc(a.v[1]);
    if (rate <= 0 || n < 1)
        return ErrorValue::Num;
    return numberResult(std::pow(1 + rate / n, n) - 1);
}

Value fnNominal(CallContext& call)
{
    NumberArgs a(call, {0, 0}, true);
    if (a.error)
        return *a.error;
    const double rate = a.v[0], n = std::trunc(a.v[1]);
    if (rate <= 0 || n < 1)
        return ErrorValue::Num;
    return numberResult(n * (std::pow(1 + rate, 1 / n) - 1));
}

// RRI(nper, pv, fv): the rate of growth from pv to fv over nper periods.
Value fnRri(CallContext& call)
{
    NumberArgs a(call, {0, 0, 0});
    if (a.error)
        return *a.error;
    const double nper = a.v[0], pv = a.v[1], fv = a.v[2];
    if (nper <= 0 || pv == 0)
        return ErrorValue::Num;
    return numberResult(std::pow(fv / pv, 1 / nper) - 1);
}

// PDURATION(rate, pv, fv): the periods for pv to grow to fv.
Value fnPDuration(CallContext& call)
{
    NumberArgs a(call, {0, 0, 0});
    if (a.error)
        return *a.error;
    const double rate = a.v[0], pv = a.v[1], fv = a.v[2];
    if (rate <= 0 || pv <= 0 || fv <= 0)
        return ErrorValue::Num;
    return numberResult((std::log(fv) - std::log(pv)) / std::log1p(rate));
}

// FVSCHEDULE(principal, schedule): empty cells of the schedule are rates of 0.
Value fnFvSchedule(CallContext& call)
{
    double value = 0;
    ErrorValue e{};
    if (!take(call.number(0), value, e))
        return e;
    const Value schedule = call.toArray(call.arg(1));
    if (schedule.isError())
        return schedule;
    for (const Value& r : schedule.array().items()) {
        if (r.isError())
            return r;
        if (!r.isNumber() && !r.isEmpty())
            return ErrorValue::Value;
        value *= 1 + (r.isNumber() ? r.number() : 0);
    }
    return numberResult(value);
}

// ISPMT(rate, per, nper, pv): the interest of period `per` of a loan repaid in equal
// parts of the principal.
Value fnIspmt(CallContext& call)
{
    NumberArgs a(call, {0, 0, 0, 0});
    if (a.error)
        return *a.error;
    if (a.v[2] == 0)
        return ErrorValue::Div0;
    return numberResult(a.v[3] * a.v[0] * (a.v[1] / a.v[2] - 1));
}

// DOLLARDE(1.02, 16) reads ".02" as 2/16: 1.125. DOLLARFR is the way back.
template <bool ToDecimal>
Value dollarFraction(CallContext& call)
{
    NumberArgs a(call, {0, 0}, true);
    if (a.error)
        return *a.error;
    const double dollar = a.v[0], fraction = std::trunc(a.v[1]);
    if (fraction < 0)
        return ErrorValue::Num;
    if (fraction == 0)
        return ErrorValue::Div0;
    const double whole = std::trunc(dollar), part = dollar - whole;
    const double scale = std::pow(10.0, std::ceil(std::log10(fraction)));
    return numberResult(whole + (ToDecimal ? part * scale / fraction : part * fraction / scale));
}

// MIRR(values, finance_rate, reinvest_rate): the negative flows financed at one rate,
// the positive ones reinvested at the other.
Value fnMirr(CallContext& call)
{
    std::vector<double> flows;
    if (auto e = forEachNumberOf(call, 0, [&](double d) { flows.push_back(d); }))
        return *e;
    double finance = 0, reinvest = 0;
    ErrorValue e{};
    if (!take(call.number(1), finance, e) || !take(call.number(2), reinvest, e))
        return e;
    const double n = static_cast<double>(flows.size());
    double positive = 0, negative = 0;
    for (std::size_t k = 0; k < flows.size(); ++k) {
        const double t = static_cast<double>(k + 1);
        if (flows[k] > 0)
            positive += flows[k] / std::pow(1 + reinvest, t);
        else
            negative += flows[k] / std::pow(1 + finance, t);
    }
    if (positive == 0 || negative == 0 || n < 2)
        return ErrorValue::Div0;
    return numberResult(std::pow(-positive * std::pow(1 + reinvest, n) / (negative * (1 + finance)), 1 / (n - 1)) - 1);
}

}  // namespace

void registerFinancialRateFunctions(FunctionRegistry& r)
{
    r.add({"EFFECT", 2, 2, "v", fnflag::IntersectsReferences, fnEffect});
    r.add({"NOMINAL", 2, 2, "v", fnflag::IntersectsReferences, fnNominal});
    r.add({"RRI", 3, 3, "v", 0, fnRri});
    r.add({"PDURATION", 3, 3, "v", 0, fnPDuration});
    r.add({"FVSCHEDULE", 2, 2, "va", fnflag::IntersectsReferences, fnFvSchedule});
    r.add({"ISPMT", 4, 4, "v", 0, fnIspmt});
    r.add({"DOLLARDE", 2, 2, "v", fnflag::IntersectsReferences, dollarFraction<true>});
    r.add({"DOLLARFR", 2, 2, "v", fnflag::IntersectsReferences, dollarFraction<false>});
    r.add({"MIRR", 3, 3, "rvv", 0, fnMirr});
}

}  // namespace xl::formula
