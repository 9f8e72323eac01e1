// Logical functions. IF and CHOOSE evaluate only the branch they return, and return
// it as it is: a reference stays a reference.

#include "formula/function_registry.h"
#include "formula/functions/function_support.h"

#include <cmath>

namespace xl::formula {
namespace {

using namespace xl::functions;

// A branch as written: an argument left empty ("IF(x,1,)") gives 0.
Value branch(CallContext& call, int index)
{
    const Value& v = call.arg(index);
    return v.isEmpty() && call.isMissing(index) ? Value(0.0) : v;
}

Value fnIf(CallContext& call)
{
    bool cond = false;
    ErrorValue err{};
    if (!take(call.boolean(0), cond, err))
        return err;
    if (cond)
        return branch(call, 1);
    return call.argCount() < 3 ? Value(false) : branch(call, 2);
}

Value fnIfError(CallContext& call)
{
    const Value v = call.scalar(call.arg(0));
    return v.isError() ? branch(call, 1) : v.isEmpty() ? Value(0.0) : v;
}

Value fnIfNa(CallContext& call)
{
    const Value v = call.scalar(call.arg(0));
    return v.isError() && v.error() == ErrorValue::NA ? branch(call, 1) : v.isEmpty() ? Value(0.0) : v;
}

// AND / OR / XOR: Booleans and numbers count; text and empty cells in references
// and arrays are skipped; text given directly is #VALUE!, except "TRUE" and "FALSE"
// (any case) in AND and OR, which count as the logical values they name, and a number
// written as text ("0"), which they skip; with nothing to go on the answer is #VALUE!.
enum class Junction { And, Or, Xor };

template <Junction J>
Value junction(CallContext& call)
{
    int64_t trues = 0, falses = 0;
    std::optional<ErrorValue> error;
    auto take1 = [&](bool b) { ++(b ? trues : falses); };
    for (int i = 0; i < call.argCount() && !error; ++i) {
        if (call.isMissing(i))
            continue;
        const Value& a = call.arg(i);
        if (a.isReference() || a.isArray()) {
            call.forEachValue(a, [&](const Value& v, bool) {
                if (v.isError())
                    error = v.error();
                else if (v.isBoolean())
                    take1(v.boolean());
                else if (v.isNumber())
                    take1(v.number() != 0);
                return !error;
            });
        } else if (a.isText() && J == Junction::Xor) {
            error = ErrorValue::Value;  // even "TRUE": text is no logical value to XOR
        } else if (a.isText() && textToNumber(a.text(), false)) {
            continue;  // a number written as text counts for nothing
        } else if (!a.isEmpty()) {
            bool b = false;
            ErrorValue e{};
            if (!xl::functions::take(toBoolean(a), b, e))
                error = e;
            else
                take1(b);
        }
    }
    if (error)
        return *error;
    if (trues + falses == 0)
        return ErrorValue::Value;
    switch (J) {
    case Junction::And: return falses == 0;
    case Junction::Or: return trues > 0;
    case Junction::Xor: return trues % 2 == 1;  // TRUE when an odd number of values are
    }
    return ErrorValue::Value;
}

Value fnNot(CallContext& call)
{
    bool b = false;
    ErrorValue err{};
    if (!take(call.boolean(0), b, err))
        return err;
    return !b;
}

Value fnTrue(CallContext&) { return true; }
Value fnFalse(CallContext&) { return false; }

Value fnChoose(CallContext& call)
{
    double index = 0;
    ErrorValue err{};
    if (!take(call.number(0), index, err))
        return err;
    index = std::trunc(index);
    if (index < 1 || index >= call.argCount())
        return ErrorValue::Value;
    return branch(call, static_cast<int>(index));
}

// IFS(condition, value, ...): the value of the first true condition; #N/A when none is.
Value fnIfs(CallContext& call)
{
    if (call.argCount() % 2 != 0)
        return ErrorValue::Value;
    for (int i = 0; i < call.argCount(); i += 2) {
        const Value c = call.scalar(call.arg(i));
        bool cond = false;
        ErrorValue err{};
        if (!take(toBoolean(c), cond, err))
            return err;
        if (cond)
            return branch(call, i + 1);
    }
    return ErrorValue::NA;
}

// SWITCH(expression, value, result, ..., [default]): the result of the first value
// equal to the expression (as "=" compares them), else the default, else #N/A.
Value fnSwitch(CallContext& call)
{
    const Value x = call.scalar(call.arg(0));
    if (x.isError())
        return x;
    const int pairs = (call.argCount() - 1) / 2;
    for (int i = 1; i < 1 + 2 * pairs; i += 2) {
        const Value v = call.scalar(call.arg(i));
        if (v.isError())
            return v;
        if (compareScalars(x, v) == 0)
            return branch(call, i + 1);
    }
    if (call.argCount() % 2 == 0)
        return branch(call, call.argCount() - 1);
    return ErrorValue::NA;
}

// LET(name, value, ..., calculation): each name stands for its value in the
// arguments after it; the calculation's value is the result.
Value fnLet(CallContext& call)
{
    if (call.argCount() % 2 == 0)
        return ErrorValue::Value;
    for (int i = 0; i + 1 < call.argCount(); i += 2) {
        const std::string_view name = call.argName(i);
        if (name.empty())
            return ErrorValue::Value;
        call.bindName(name, branch(call, i + 1));
    }
    return branch(call, call.argCount() - 1);
}

}  // namespace

void registerLogicalFunctions(FunctionRegistry& r)
{
    r.add({"IF", 2, 3, "vl", fnflag::ReturnsReference, fnIf});
    r.add({"IFERROR", 2, 2, "vl", 0, fnIfError});
    r.add({"IFNA", 2, 2, "vl", 0, fnIfNa});
    r.add({"AND", 1, 255, "r", 0, junction<Junction::And>});
    r.add({"OR", 1, 255, "r", 0, junction<Junction::Or>});
    r.add({"XOR", 1, 254, "r", 0, junction<Junction::Xor>});
    r.add({"NOT", 1, 1, "v", 0, fnNot});
    r.add({"TRUE", 0, 0, "", 0, fnTrue});
    r.add({"FALSE", 0, 0, "", 0, fnFalse});
    r.add({"CHOOSE", 2, 255, "vl", fnflag::ReturnsReference, fnChoose});
    r.add({"IFS", 2, 254, "|vl", fnflag::ReturnsReference, fnIfs});
    r.add({"SWITCH", 3, 254, "v|vl", fnflag::ReturnsReference, fnSwitch});
    r.add({"LET", 3, 253, "l", fnflag::ReturnsReference, fnLet});
}

}  // namespace xl::formula
