// Engineering functions: DELTA, GESTEP, the error function and the bitwise
// operations. Like the other functions of the former analysis add-in they take no
// logical values (#VALUE!).

#include "formula/function_registry.h"
#include "formula/functions/function_support.h"

#include <cmath>
#include <cstdint>

namespace xl::formula {
namespace {

using namespace xl::functions;

Value fnDelta(CallContext& call)
{
    NumberArgs a(call, {0, 0}, true);
    if (a.error)
        return *a.error;
    return a.v[0] == a.v[1] ? 1.0 : 0.0;
}

Value fnGeStep(CallContext& call)
{
    NumberArgs a(call, {0, 0}, true);
    if (a.error)
        return *a.error;
    return a.v[0] >= a.v[1] ? 1.0 : 0.0;
}

// ERF(lower, [upper]): the error function integrated from 0 to lower, or from lower
// to upper. ERF.PRECISE takes one bound.
Value fnErf(CallContext& call)
{
    NumberArgs a(call, {0, 0}, true);
    if (a.error)
        return *a.error;
    if (call.isMissing(1))
        return numberResult(std::erf(a.v[0]));
    return numberResult(std::erf(a.v[1]) - std::erf(a.v[0]));
}

Value fnErfc(CallContext& call)
{
    NumberArgs a(call, {0}, true);
    if (a.error)
        return *a.error;
    return numberResult(std::erfc(a.v[0]));
}

// The bitwise functions work on whole numbers from 0 to 2^48 - 1.
constexpr double kMaxBits = 281474976710655.0;

bool bitOperand(double d) { return d >= 0 && d <= kMaxBits && std::trunc(d) == d; }

template <uint64_t (*Op)(uint64_t, uint64_t)>
Value bitwise(CallContext& call)
{
    NumberArgs a(call, {0, 0}, true);
    if (a.error)
        return *a.error;
    if (!bitOperand(a.v[0]) || !bitOperand(a.v[1]))
        return ErrorValue::Num;
    return static_cast<double>(Op(static_cast<uint64_t>(a.v[0]), static_cast<uint64_t>(a.v[1])));
}

uint64_t bitAnd(uint64_t a, uint64_t b) { return a & b; }
uint64_t bitOr(uint64_t a, uint64_t b) { return a | b; }
uint64_t bitXor(uint64_t a, uint64_t b) { return a ^ b; }

// BITLSHIFT / BITRSHIFT(number, shift): a negative shift goes the other way; at most
// 53 places, and the result must stay within 48 bits.
template <bool Left>
Value bitShift(CallContext& call)
{
    NumberArgs a(call, {0, 0}, true);
    if (a.error)
        return *a.error;
    const double shift = std::trunc(a.v[1]);
    if (!bitOperand(a.v[0]) || std::fabs(shift) > 53)
        return ErrorValue::Num;
    const double places = Left ? shift : -shift;
    const double result = places >= 0 ? a.v[0] * std::ldexp(1.0, static_cast<int>(places))
                                      : std::floor(std::ldexp(a.v[0], static_cast<int>(places)));
    if (result > kMaxBits)
        return ErrorValue::Num;
    return result;
}

}  // namespace

void registerEngineeringFunctions(FunctionRegistry& r)
{
    r.add({"DELTA", 1, 2, "v", fnflag::IntersectsReferences, fnDelta});
    r.add({"GESTEP", 1, 2, "v", fnflag::IntersectsReferences, fnGeStep});
    r.add({"ERF", 1, 2, "v", fnflag::IntersectsReferences, fnErf});
    r.add({"ERF.PRECISE", 1, 1, "v", fnflag::RefusesBlocks, fnErf});
    r.add({"ERFC", 1, 1, "v", fnflag::IntersectsReferences, fnErfc});
    r.add({"ERFC.PRECISE", 1, 1, "v", fnflag::RefusesBlocks, fnErfc});
    r.add({"BITAND", 2, 2, "v", 0, bitwise<bitAnd>});
    r.add({"BITOR", 2, 2, "v", 0, bitwise<bitOr>});
    r.add({"BITXOR", 2, 2, "v", 0, bitwise<bitXor>});
    r.add({"BITLSHIFT", 2, 2, "v", 0, bitShift<true>});
    r.add({"BITRSHIFT", 2, 2, "v", 0, bitShift<false>});
}

}  // namespace xl::formula
