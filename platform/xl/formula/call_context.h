#pragma once
// What a worksheet function sees of its call: its arguments (already evaluated by
// their ArgMode, lazy ones on demand), the host, and helpers that read references
// the way the program does.

#include "formula/eval_context.h"
#include "formula/function_ref.h"
#include "formula/value.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace xl::formula {

struct FunctionInfo;

// Visits one value of an argument. fromReference tells a cell's value from a value
// written in the formula or computed (SUM counts TRUE and "3" only in the latter).
// Returns false to stop.
using ValueVisitor = FunctionRef<bool(const Value& value, bool fromReference)>;

class CallContext {
public:
    virtual ~CallContext() = default;

    virtual const FunctionInfo& function() const = 0;
    virtual int argCount() const = 0;
    // True for an argument left empty ("f(1,,3)" has a missing second argument) and
    // for an index at or past argCount().
    virtual bool isMissing(int index) const = 0;
    // The argument by its ArgMode. A lazy argument is evaluated on the first call,
    // then kept. A missing argument is an empty value.
    virtual const Value& arg(int index) = 0;

    virtual EvalContext& host() = 0;
    virtual CellAddress caller() const = 0;
    // True while evaluating an array formula (or an 'a' argument).
    virtual bool arrayMode() const = 0;

    // --- Reading arguments --------------------------------------------------------

    // A value as a scalar: a single-cell reference gives its cell's value, a larger one
    // the cell that intersects the caller's row or column (#VALUE! when none does),
    // an array its top-left element.
    virtual Value scalar(const Value& v) = 0;
    // A value as a matrix: a one-area reference read cell by cell (empty cells stay
    // empty), a scalar as a 1x1 array. #REF! for a multi-area or unresolved reference.
    virtual Value toArray(const Value& v) = 0;
    // Every value of an argument: a scalar once, each array element, each non-empty
    // cell of each area of a reference (by EvalContext::forEachCell). False if the
    // visitor stopped. Unresolved references visit #REF!.
    virtual bool forEachValue(const Value& v, ValueVisitor visit) = 0;
    // The value of one cell.
    virtual Value cellValue(const CellAddress& cell) = 0;

    // A reference from its text, as INDIRECT reads it (A1 or R1C1, a defined name
    // too); #REF! when the text names nothing.
    virtual Value referenceFromText(std::string_view text, bool a1) = 0;

    // --- Names of the call's own (LET) -------------------------------------------

    // The name an argument is written as when it is a plain name ("x"; not "Sheet1!x",
    // not an expression); empty otherwise.
    virtual std::string_view argName(int index) const = 0;
    // Whether an argument is written as a reference to one cell ("A1", "Sheet2!$B$3").
    virtual bool argIsCell(int index) const = 0;
    // Makes a name stand for a value in the arguments evaluated after this, until the
    // function returns; it hides a defined name of the same name.
    virtual void bindName(std::string_view name, Value value) = 0;

    // Convenience: argument index as a number / text / Boolean, by the coercion rules.
    std::variant<double, ErrorValue> number(int index)
    {
        const Value v = scalar(arg(index));
        return toNumber(v, v.isText() && host().date1904(caller().book));
    }
    std::variant<std::string, ErrorValue> text(int index) { return toText(scalar(arg(index))); }
    std::variant<bool, ErrorValue> boolean(int index) { return toBoolean(scalar(arg(index))); }
};

}  // namespace xl::formula
