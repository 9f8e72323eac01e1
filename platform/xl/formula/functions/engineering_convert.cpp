// CONVERT(number, from_unit, to_unit): a measurement from one unit to another of the
// same quantity (engineering_units.cpp holds the units and prefixes). #N/A for a unit
// it does not know and for units of different quantities.

#include "formula/function_registry.h"
#include "formula/functions/engineering_units.h"
#include "formula/functions/function_support.h"

namespace xl::formula {
namespace {

using namespace xl::functions;

// A unit argument: its text (a number or logical value names no unit either).
std::variant<std::string, ErrorValue> unitArg(CallContext& call, int index)
{
    const Value v = call.scalar(call.arg(index));
    if (v.isError())
        return v.error();
    return v.isText() ? v.text() : std::string();
}

Value fnConvert(CallContext& call)
{
    double x = 0;
    ErrorValue err{};
    if (!take(strictNumberArg(call, 0, 0), x, err))
        return err;
    std::string fromName, toName;
    if (!take(unitArg(call, 1), fromName, err) || !take(unitArg(call, 2), toName, err))
        return err;
    auto from = findPrefixedUnit(fromName), to = findPrefixedUnit(toName);
    // A name read both as a unit and as a prefixed unit takes the reading of the other's quantity.
    if (from && to && from->unit->quantity != to->unit->quantity) {
        if (auto other = findPrefixedUnit(fromName, to->unit->quantity))
            from = other;
        else if (auto another = findPrefixedUnit(toName, from->unit->quantity))
            to = another;
    }
    if (!from || !to || from->unit->quantity != to->unit->quantity)
        return ErrorValue::NA;
    // Through the base unit; a temperature is shifted to degrees Celsius and back.
    const Unit& f = *from->unit;
    const Unit& t = *to->unit;
    const double base = (x * from->factor + f.offset) * f.size / f.per;
    return numberResult((base * t.per / t.size - t.offset) / to->factor);
}

}  // namespace

void registerEngineeringConvertFunctions(FunctionRegistry& r)
{
    r.add({"CONVERT", 3, 3, "v", fnflag::IntersectsReferences, fnConvert});
}

}  // namespace xl::formula
