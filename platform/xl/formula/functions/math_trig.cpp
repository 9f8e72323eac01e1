// Math and trigonometry: the circular and hyperbolic functions, their inverses and
// reciprocals, and the angle conversions.

#include "formula/function_registry.h"
#include "formula/functions/function_support.h"

#include <cmath>
#include <numbers>

namespace xl::formula {
namespace {

using namespace xl::functions;

// The program answers #NUM! from 2^27 on, where a circular function of the argument
// would be mostly rounding noise.
constexpr double kMaxAngle = 134217728.0;

// NAN becomes #NUM!, INFINITY #DIV/0! (a reciprocal of zero).
template <double (*F)(double)>
Value unaryTrig(CallContext& call)
{
    NumberArgs n(call, {0});
    if (n.error)
        return *n.error;
    const double r = F(n.v[0]);
    if (std::isinf(r))
        return ErrorValue::Div0;
    return numberResult(r);
}

bool tooLarge(double x) { return std::fabs(x) >= kMaxAngle; }
double inverse(double d) { return d == 0 ? INFINITY : 1 / d; }

double cosOf(double x) { return tooLarge(x) ? NAN : std::cos(x); }
double tanOf(double x) { return tooLarge(x) ? NAN : std::tan(x); }
double cotOf(double x) { return tooLarge(x) ? NAN : x == 0 ? INFINITY : 1 / std::tan(x); }
double cscOf(double x) { return tooLarge(x) ? NAN : inverse(std::sin(x)); }
double secOf(double x) { return tooLarge(x) ? NAN : inverse(std::cos(x)); }
double asinOf(double x) { return std::fabs(x) > 1 ? NAN : std::asin(x); }
double acosOf(double x) { return std::fabs(x) > 1 ? NAN : std::acos(x); }
double atanOf(double x) { return std::atan(x); }
double acotOf(double x) { return std::numbers::pi / 2 - std::atan(x); }
// An overflow is #NUM!, not a reciprocal of zero.
double finiteOr(double r) { return std::isinf(r) ? NAN : r; }
double sinhOf(double x) { return finiteOr(std::sinh(x)); }
double coshOf(double x) { return finiteOr(std::cosh(x)); }
double tanhOf(double x) { return std::tanh(x); }
double cothOf(double x) { return tooLarge(x) ? NAN : x == 0 ? INFINITY : 1 / std::tanh(x); }
double cschOf(double x) { return tooLarge(x) ? NAN : x == 0 ? INFINITY : 1 / std::sinh(x); }
double sechOf(double x) { return tooLarge(x) ? NAN : 1 / std::cosh(x); }
double asinhOf(double x) { return std::asinh(x); }
double acoshOf(double x) { return x < 1 ? NAN : std::acosh(x); }
double atanhOf(double x) { return std::fabs(x) >= 1 ? NAN : std::atanh(x); }
double acothOf(double x) { return std::fabs(x) <= 1 ? NAN : 0.5 * std::log((x + 1) / (x - 1)); }
double degreesOf(double x) { return x * 180 / std::numbers::pi; }
double radiansOf(double x) { return x * std::numbers::pi / 180; }

// ATAN2(x_num, y_num): the angle of the point (x, y).
Value fnAtan2(CallContext& call)
{
    NumberArgs n(call, {0, 0});
    if (n.error)
        return *n.error;
    if (n.v[0] == 0 && n.v[1] == 0)
        return ErrorValue::Div0;
    return numberResult(std::atan2(n.v[1], n.v[0]));
}

Value fnSqrtPi(CallContext& call)
{
    NumberArgs n(call, {0}, true);
    if (n.error)
        return *n.error;
    return n.v[0] < 0 ? Value(ErrorValue::Num) : numberResult(std::sqrt(n.v[0] * std::numbers::pi));
}

}  // namespace

void registerMathTrigFunctions(FunctionRegistry& r)
{
    r.add({"COS", 1, 1, "v", 0, unaryTrig<cosOf>});
    r.add({"TAN", 1, 1, "v", 0, unaryTrig<tanOf>});
    r.add({"COT", 1, 1, "v", 0, unaryTrig<cotOf>});
    r.add({"CSC", 1, 1, "v", 0, unaryTrig<cscOf>});
    r.add({"SEC", 1, 1, "v", 0, unaryTrig<secOf>});
    r.add({"ASIN", 1, 1, "v", 0, unaryTrig<asinOf>});
    r.add({"ACOS", 1, 1, "v", 0, unaryTrig<acosOf>});
    r.add({"ATAN", 1, 1, "v", 0, unaryTrig<atanOf>});
    r.add({"ACOT", 1, 1, "v", 0, unaryTrig<acotOf>});
    r.add({"ATAN2", 2, 2, "v", 0, fnAtan2});
    r.add({"SINH", 1, 1, "v", 0, unaryTrig<sinhOf>});
    r.add({"COSH", 1, 1, "v", 0, unaryTrig<coshOf>});
    r.add({"TANH", 1, 1, "v", 0, unaryTrig<tanhOf>});
    r.add({"COTH", 1, 1, "v", 0, unaryTrig<cothOf>});
    r.add({"CSCH", 1, 1, "v", 0, unaryTrig<cschOf>});
    r.add({"SECH", 1, 1, "v", 0, unaryTrig<sechOf>});
    r.add({"ASINH", 1, 1, "v", 0, unaryTrig<asinhOf>});
    r.add({"ACOSH", 1, 1, "v", 0, unaryTrig<acoshOf>});
    r.add({"ATANH", 1, 1, "v", 0, unaryTrig<atanhOf>});
    r.add({"ACOTH", 1, 1, "v", 0, unaryTrig<acothOf>});
    r.add({"DEGREES", 1, 1, "v", 0, unaryTrig<degreesOf>});
    r.add({"RADIANS", 1, 1, "v", 0, unaryTrig<radiansOf>});
    r.add({"SQRTPI", 1, 1, "v", fnflag::IntersectsReferences, fnSqrtPi});
}

}  // namespace xl::formula
