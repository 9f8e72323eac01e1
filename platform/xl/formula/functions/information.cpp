// Information functions: the kind of a value, and N, T and NA.

#include "formula/function_registry.h"
#include "formula/functions/function_support.h"

namespace xl::formula {
namespace {

using namespace xl::functions;

template <bool (*Test)(const Value&)>
Value is(CallContext& call)
{
    return Test(call.scalar(call.arg(0)));
}

bool isError(const Value& v) { return v.isError(); }
bool isErr(const Value& v) { return v.isError() && v.error() != ErrorValue::NA; }
bool isNa(const Value& v) { return v.isError() && v.error() == ErrorValue::NA; }
bool isBlank(const Value& v) { return v.isEmpty(); }
bool isNumber(const Value& v) { return v.isNumber(); }
bool isText(const Value& v) { return v.isText(); }
bool isLogical(const Value& v) { return v.isBoolean(); }

Value fnIsRef(CallContext& call) { return call.arg(0).isReference(); }
Value fnNa(CallContext&) { return ErrorValue::NA; }

Value fnN(CallContext& call)
{
    const Value v = call.scalar(call.arg(0));
    if (v.isNumber() || v.isError())
        return v;
    if (v.isBoolean())
        return v.boolean() ? 1.0 : 0.0;
    return 0.0;
}

Value fnT(CallContext& call)
{
    const Value v = call.scalar(call.arg(0));
    if (v.isText() || v.isError())
        return v;
    return "";
}

}  // namespace

void registerInformationFunctions(FunctionRegistry& r)
{
    r.add({"ISERROR", 1, 1, "v", 0, is<isError>});
    r.add({"ISERR", 1, 1, "v", 0, is<isErr>});
    r.add({"ISNA", 1, 1, "v", 0, is<isNa>});
    r.add({"ISBLANK", 1, 1, "v", 0, is<isBlank>});
    r.add({"ISNUMBER", 1, 1, "v", 0, is<isNumber>});
    r.add({"ISTEXT", 1, 1, "v", 0, is<isText>});
    r.add({"ISLOGICAL", 1, 1, "v", 0, is<isLogical>});
    r.add({"ISREF", 1, 1, "r", 0, fnIsRef});
    r.add({"NA", 0, 0, "", 0, fnNa});
    r.add({"N", 1, 1, "v", 0, fnN});
    r.add({"T", 1, 1, "v", 0, fnT});
}

}  // namespace xl::formula
