// Treasury bills: price, yield and bond-equivalent yield of a discounted bill, counted
// in actual days over a 360-day year.

#include "formula/function_registry.h"
#include "formula/functions/function_support.h"

#include <cmath>

namespace xl::formula {
namespace {

using namespace xl::functions;

// The settlement and maturity dates (whole days) and the third argument; #NUM! unless
// maturity follows settlement by at most a year, or for a third argument not above 0.
struct Bill {
    double days = 0;  // from settlement to maturity
    double value = 0;
};

std::variant<Bill, ErrorValue> bill(CallContext& call)
{
    for (int i = 0; i < 2; ++i)
        if (call.scalar(call.arg(i)).isBoolean())
            return ErrorValue::Value;
    NumberArgs a(call, {0, 0, 0});
    if (a.error)
        return *a.error;
    const double settlement = std::trunc(a.v[0]), maturity = std::trunc(a.v[1]);
    if (settlement < 0 || maturity <= settlement || maturity - settlement > 366 || a.v[2] <= 0)
        return ErrorValue::Num;
    return Bill{maturity - settlement, a.v[2]};
}

Value fnTbillPrice(CallContext& call)
{
    auto b = bill(call);
    if (auto* e = std::get_if<ErrorValue>(&b))
        return *e;
    const auto [days, discount] = std::get<Bill>(b);
    const double price = 100 * (1 - discount * days / 360);
    return price <= 0 ? Value(ErrorValue::Num) : numberResult(price);
}

Value fnTbillYield(CallContext& call)
{
    auto b = bill(call);
    if (auto* e = std::get_if<ErrorValue>(&b))
        return *e;
    const auto [days, price] = std::get<Bill>(b);
    return numberResult((100 - price) / price * 360 / days);
}

// The documented conversion: 365 x discount / (360 - discount x days).
Value fnTbillEq(CallContext& call)
{
    auto b = bill(call);
    if (auto* e = std::get_if<ErrorValue>(&b))
        return *e;
    const auto [days, discount] = std::get<Bill>(b);
    const double divisor = 360 - discount * days;
    return divisor <= 0 ? Value(ErrorValue::Num) : numberResult(365 * discount / divisor);
}

}  // namespace

void registerTbillFunctions(FunctionRegistry& r)
{
    r.add({"TBILLPRICE", 3, 3, "v", fnflag::IntersectsReferences, fnTbillPrice});
    r.add({"TBILLYIELD", 3, 3, "v", fnflag::IntersectsReferences, fnTbillYield});
    r.add({"TBILLEQ", 3, 3, "v", fnflag::IntersectsReferences, fnTbillEq});
}

}  // namespace xl::formula
