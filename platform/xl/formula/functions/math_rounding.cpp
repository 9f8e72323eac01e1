// Math: rounding to multiples (MROUND, the CEILING and FLOOR variants that take the
// step's size only) and to even or odd whole numbers.

#include "formula/function_registry.h"
#include "formula/functions/function_support.h"
#include "formula/functions/rounding.h"

#include <cmath>

namespace xl::formula {
namespace {

using namespace xl::functions;

// MROUND(number, multiple): half away from zero on the binary quotient, so that
// MROUND(6.05, 0.1) gives 6 as in the program; signs that differ are #NUM!.
Value fnMRound(CallContext& call)
{
    NumberArgs n(call, {0, 0}, true);
    if (n.error)
        return *n.error;
    const double x = n.v[0], m = n.v[1];
    if (m == 0 || x == 0)
        return 0.0;
    if ((x < 0) != (m < 0))
        return ErrorValue::Num;
    return numberResult(toFifteenDigits(std::round(x / m) * m));
}

enum class Direction { Up, Down };

// A multiple of |significance|; `awayFromZero` turns the direction around for
// negative numbers (CEILING.MATH's and FLOOR.MATH's mode).
Value toMultiple(double x, double significance, Direction dir, bool awayFromZero)
{
    const double step = std::fabs(significance);
    if (step == 0 || x == 0)
        return 0.0;
    if (x < 0 && awayFromZero)
        dir = dir == Direction::Up ? Direction::Down : Direction::Up;
    const double q = snappedQuotient(x, step);
    return numberResult(toFifteenDigits((dir == Direction::Up ? std::ceil(q) : std::floor(q)) * step));
}

template <Direction D>
Value precise(CallContext& call)
{
    NumberArgs n(call, {0, 1});
    if (n.error)
        return *n.error;
    return toMultiple(n.v[0], n.v[1], D, false);
}

template <Direction D>
Value math(CallContext& call)
{
    NumberArgs n(call, {0, 1, 0});
    if (n.error)
        return *n.error;
    return toMultiple(n.v[0], n.v[1], D, n.v[2] != 0);
}

// EVEN and ODD round away from zero.
Value fnEven(CallContext& call)
{
    NumberArgs n(call, {0});
    if (n.error)
        return *n.error;
    const double a = std::ceil(toFifteenDigits(std::fabs(n.v[0]) / 2)) * 2;
    return numberResult(n.v[0] < 0 ? -a : a);
}

Value fnOdd(CallContext& call)
{
    NumberArgs n(call, {0});
    if (n.error)
        return *n.error;
    const double a = std::ceil(toFifteenDigits((std::fabs(n.v[0]) + 1) / 2)) * 2 - 1;
    return numberResult(n.v[0] < 0 ? -a : a);
}

}  // namespace

void registerMathRoundingFunctions(FunctionRegistry& r)
{
    r.add({"MROUND", 2, 2, "v", fnflag::IntersectsReferences, fnMRound});
    r.add({"CEILING.PRECISE", 1, 2, "v", 0, precise<Direction::Up>});
    r.add({"ISO.CEILING", 1, 2, "v", 0, precise<Direction::Up>});
    r.add({"FLOOR.PRECISE", 1, 2, "v", 0, precise<Direction::Down>});
    r.add({"CEILING.MATH", 1, 3, "v", 0, math<Direction::Up>});
    r.add({"FLOOR.MATH", 1, 3, "v", 0, math<Direction::Down>});
    r.add({"EVEN", 1, 1, "v", 0, fnEven});
    r.add({"ODD", 1, 1, "v", 0, fnOdd});
}

}  // namespace xl::formula
