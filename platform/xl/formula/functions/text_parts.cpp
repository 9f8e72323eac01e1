// Text around a delimiter and values written as text: TEXTBEFORE, TEXTAFTER,
// VALUETOTEXT and ARRAYTOTEXT.

#include "formula/function_registry.h"
#include "formula/functions/function_support.h"
#include "formula/functions/utf8.h"

#include <automation/text.h>

#include <cmath>
#include <vector>

namespace xl::formula {
namespace {

using namespace xl::functions;

// The byte offset of the code point `chars` code points into s.
std::size_t byteOffset(std::string_view s, std::size_t chars)
{
    std::size_t i = 0;
    for (std::size_t n = 0; n < chars && i < s.size(); ++n)
        nextCodePoint(s, i);
    return i;
}

struct Match {
    std::size_t begin = 0, end = 0;  // bytes of the original text
};

// The delimiters found in text from the left, none overlapping; at one place the
// first delimiter of the list that is there. Case folded as asked.
std::vector<Match> findDelimiters(const std::string& text, const std::vector<std::string>& delimiters, bool ignoreCase)
{
    const std::string hay = ignoreCase ? automation::foldCase(text) : text;
    std::vector<std::string> needles;
    for (const auto& d : delimiters)
        needles.push_back(ignoreCase ? automation::foldCase(d) : d);
    std::vector<Match> out;
    for (std::size_t at = 0; at < hay.size();) {
        std::size_t best = std::string::npos, length = 0;
        for (const auto& n : needles) {
            const std::size_t p = hay.find(n, at);
            if (p < best) {
                best = p;
                length = n.size();
            }
        }
        if (best == std::string::npos)
            break;
        Match m{best, best + length};
        if (hay.size() != text.size()) {  // folding changed the bytes: count characters instead
            m.begin = byteOffset(text, automation::charCount(std::string_view(hay).substr(0, best)));
            m.end = byteOffset(text, automation::charCount(std::string_view(hay).substr(0, best + length)));
        }
        out.push_back(m);
        at = best + length;
    }
    return out;
}

// The delimiter argument: a text, or an array or range of texts.
std::variant<std::vector<std::string>, ErrorValue> delimitersOf(CallContext& call, int index)
{
    std::vector<std::string> out;
    std::optional<ErrorValue> err;
    const Value& a = call.arg(index);
    const auto add = [&](const Value& v) {
        if (v.isError()) {
            err = v.error();
            return false;
        }
        std::string s;
        ErrorValue e{};
        if (!take(toText(v), s, e)) {
            err = e;
            return false;
        }
        out.push_back(std::move(s));
        return true;
    };
    if (a.isReference() || a.isArray()) {
        const Value arr = call.toArray(a);
        if (arr.isError())
            return arr.error();
        for (int32_t r = 0; r < arr.array().rows() && !err; ++r)
            for (int32_t c = 0; c < arr.array().columns() && !err; ++c)
                add(arr.array().at(r, c));
    } else {
        add(a);
    }
    if (err)
        return *err;
    return out;
}

// TEXTBEFORE / TEXTAFTER(text, delimiter, [instance_num], [match_mode], [match_end],
// [if_not_found]).
template <bool Before>
Value textAround(CallContext& call)
{
    std::string text;
    ErrorValue err{};
    if (!take(call.text(0), text, err))
        return err;
    const auto delimiters = delimitersOf(call, 1);
    if (const auto* e = std::get_if<ErrorValue>(&delimiters))
        return *e;
    double instance = 1, mode = 0;
    bool matchEnd = false;
    // An instance_num left empty is the first, not 0.
    if ((!call.isMissing(2) && !take(integerArg(call, 2, 1), instance, err)) || !take(integerArg(call, 3, 0), mode, err) ||
        !take(booleanArg(call, 4, false), matchEnd, err))
        return err;
    const auto& list = std::get<std::vector<std::string>>(delimiters);
    const double length = static_cast<double>(automation::charCount(text));
    if (instance == 0 || std::fabs(instance) > length || (mode != 0 && mode != 1) || list.empty())
        return ErrorValue::Value;

    const auto notFound = [&]() -> Value {
        if (call.isMissing(5))
            return ErrorValue::NA;
        return call.scalar(call.arg(5));
    };
    const auto cut = [&](std::size_t begin, std::size_t end) -> Value {
        return Before ? Value(text.substr(0, begin)) : Value(text.substr(end));
    };
    // An empty delimiter is found at once: at the start, or from the end at the end.
    for (const auto& d : list)
        if (d.empty())
            return instance > 0 ? cut(0, 0) : cut(text.size(), text.size());

    const auto found = findDelimiters(text, list, mode == 1);
    const auto count = static_cast<double>(found.size());
    const double n = std::fabs(instance);
    if (n <= count) {
        const Match& m = found[static_cast<std::size_t>(instance > 0 ? n - 1 : count - n)];
        return cut(m.begin, m.end);
    }
    // With match_end, the end of the text (the start, searching from the end) is one
    // more delimiter.
    if (matchEnd && n == count + 1)
        return instance > 0 ? cut(text.size(), text.size()) : cut(0, 0);
    return notFound();
}

// A value as VALUETOTEXT and ARRAYTOTEXT write it; strictly, texts are quoted.
std::string valueText(const Value& v, bool strict)
{
    if (v.isText()) {
        if (!strict)
            return v.text();
        std::string out = "\"";
        for (char c : v.text()) {
            out += c;
            if (c == '"')
                out += '"';
        }
        return out + "\"";
    }
    if (v.isError())
        return std::string(errorText(v.error()));
    if (v.isEmpty())
        return {};
    std::string s;
    ErrorValue e{};
    take(toText(v), s, e);
    return s;
}

std::variant<bool, ErrorValue> formatArg(CallContext& call, int index)
{
    double format = 0;
    ErrorValue err{};
    if (!take(integerArg(call, index, 0), format, err))
        return err;
    if (format != 0 && format != 1)
        return ErrorValue::Value;
    return format == 1;
}

Value fnValueToText(CallContext& call)
{
    const auto strict = formatArg(call, 1);
    if (const auto* e = std::get_if<ErrorValue>(&strict))
        return *e;
    return Value(valueText(call.scalar(call.arg(0)), std::get<bool>(strict)));
}

// ARRAYTOTEXT(array, [format]): concise, "a, b, c"; strict, "{a,b;c,d}" as an array
// constant is written.
Value fnArrayToText(CallContext& call)
{
    const auto strictOr = formatArg(call, 1);
    if (const auto* e = std::get_if<ErrorValue>(&strictOr))
        return *e;
    const bool strict = std::get<bool>(strictOr);
    const Value a = call.toArray(call.arg(0));
    if (a.isError())
        return a.error();
    const Array& arr = a.array();
    std::string out = strict ? "{" : "";
    for (int32_t r = 0; r < arr.rows(); ++r)
        for (int32_t c = 0; c < arr.columns(); ++c) {
            if (r > 0 || c > 0)
                out += !strict ? ", " : c == 0 ? ";" : ",";
            out += valueText(arr.at(r, c), strict);
            if (out.size() > 4 * kMaxTextLength)
                return ErrorValue::Value;
        }
    if (strict)
        out += "}";
    if (automation::charCount(out) > kMaxTextLength)
        return ErrorValue::Value;
    return Value(std::move(out));
}

}  // namespace

void registerTextPartFunctions(FunctionRegistry& r)
{
    r.add({"TEXTBEFORE", 2, 6, "vrvvvv", 0, textAround<true>});
    r.add({"TEXTAFTER", 2, 6, "vrvvvv", 0, textAround<false>});
    r.add({"VALUETOTEXT", 1, 2, "vv", 0, fnValueToText});
    r.add({"ARRAYTOTEXT", 1, 2, "rv", 0, fnArrayToText});
}

}  // namespace xl::formula
