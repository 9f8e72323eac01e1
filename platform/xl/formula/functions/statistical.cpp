// Statistical functions: counts, averages, extremes, order statistics, ranks and the
// sample standard deviation.

#include "formula/function_registry.h"
#include "formula/functions/conditional_aggregate.h"
#include "formula/functions/function_support.h"

#include <algorithm>
#include <cmath>

namespace xl::formula {
namespace {

using namespace xl::functions;

std::variant<std::vector<double>, ErrorValue> collectNumbers(CallContext& call, int first, int end)
{
    std::vector<double> values;
    for (int i = first; i < end && i < call.argCount(); ++i)
        if (auto e = forEachNumberOf(call, i, [&](double d) { values.push_back(d); }))
            return *e;
    return values;
}

Value fnAverage(CallContext& call)
{
    double sum = 0, count = 0;
    if (auto e = forEachNumber(call, 0, [&](double d) { sum += d, count += 1; }))
        return *e;
    return count == 0 ? Value(ErrorValue::Div0) : numberResult(sum / count);
}

Value fnCount(CallContext& call)
{
    double count = 0;
    forEachNumber(call, 0, [&](double) { count += 1; }, true);
    return count;
}

Value fnCountA(CallContext& call)
{
    double count = 0;
    for (int i = 0; i < call.argCount(); ++i) {
        if (call.isMissing(i))
            continue;
        const Value& a = call.arg(i);
        if (a.isReference() || a.isArray())
            call.forEachValue(a, [&](const Value& v, bool) { return count += !v.isEmpty(), true; });
        else
            count += 1;
    }
    return count;
}

Value fnCountBlank(CallContext& call)
{
    auto g = Grid::from(call, call.arg(0));
    if (auto* e = std::get_if<ErrorValue>(&g))
        return *e;
    const Grid& grid = std::get<Grid>(g);
    double filled = 0;
    grid.forEachNonEmpty([&](int32_t, int32_t, const Value& v) {
        filled += !(v.isText() && v.text().empty());
        return true;
    });
    return static_cast<double>(grid.rows()) * grid.columns() - filled;
}

std::variant<ConditionalTotals, ErrorValue> countIfs(CallContext& call)
{
    auto pairs = criteriaPairs(call, 0, nullptr);
    if (auto* e = std::get_if<ErrorValue>(&pairs))
        return *e;
    return aggregateIf(std::get<std::vector<CriteriaRange>>(pairs), nullptr);
}

Value fnCountIfs(CallContext& call)
{
    const auto totals = countIfs(call);
    if (auto* e = std::get_if<ErrorValue>(&totals))
        return *e;
    return std::get<ConditionalTotals>(totals).matches;
}

Value fnAverageIf(CallContext& call)
{
    const auto totals = aggregateSingleIf(call);
    if (auto* e = std::get_if<ErrorValue>(&totals))
        return *e;
    const auto& t = std::get<ConditionalTotals>(totals);
    return t.numbers == 0 ? Value(ErrorValue::Div0) : numberResult(t.sum / t.numbers);
}

template <bool Max>
Value extreme(CallContext& call)
{
    double best = 0;
    bool any = false;
    if (auto e = forEachNumber(call, 0, [&](double d) {
            if (!any || (Max ? d > best : d < best))
                best = d;
            any = true;
        }))
        return *e;
    return best;
}

Value fnMedian(CallContext& call)
{
    auto r = collectNumbers(call, 0, call.argCount());
    if (auto* e = std::get_if<ErrorValue>(&r))
        return *e;
    auto& v = std::get<std::vector<double>>(r);
    if (v.empty())
        return ErrorValue::Num;
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    const double upper = v[mid];
    if (v.size() % 2)
        return upper;
    const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid));
    return numberResult((lower + upper) / 2);
}

// LARGE / SMALL: the k-th value; a fractional k counts up to the next whole one.
template <bool Large>
Value kth(CallContext& call)
{
    auto r = collectNumbers(call, 0, 1);
    if (auto* e = std::get_if<ErrorValue>(&r))
        return *e;
    auto& v = std::get<std::vector<double>>(r);
    double k = 0;
    ErrorValue err{};
    if (!take(call.number(1), k, err))
        return err;
    k = std::ceil(k - 1e-12 * std::fabs(k));
    if (v.empty() || k < 1 || k > static_cast<double>(v.size()))
        return ErrorValue::Num;
    const auto nth = v.begin() + static_cast<std::ptrdiff_t>(k - 1);
    if (Large)
        std::nth_element(v.begin(), nth, v.end(), std::greater<>());
    else
        std::nth_element(v.begin(), nth, v.end());
    return *nth;
}

Value fnRank(CallContext& call)
{
    double x = 0;
    ErrorValue err{};
    if (!take(call.number(0), x, err))
        return err;
    if (!call.arg(1).isReference())
        return call.arg(1).isError() ? call.arg(1) : Value(ErrorValue::Value);
    bool ascending = false;
    if (!take(booleanArg(call, 2, false), ascending, err))
        return err;
    double before = 0;
    bool present = false;
    call.forEachValue(call.arg(1), [&](const Value& v, bool) {
        if (v.isNumber()) {
            present |= v.number() == x;
            before += ascending ? v.number() < x : v.number() > x;
        }
        return true;
    });
    return present ? Value(before + 1) : Value(ErrorValue::NA);
}

Value fnStdev(CallContext& call)
{
    auto r = collectNumbers(call, 0, call.argCount());
    if (auto* e = std::get_if<ErrorValue>(&r))
        return *e;
    const auto& v = std::get<std::vector<double>>(r);
    if (v.size() < 2)
        return ErrorValue::Div0;
    double mean = 0;
    for (double d : v)
        mean += d;
    mean /= static_cast<double>(v.size());
    double ss = 0;
    for (double d : v)
        ss += (d - mean) * (d - mean);
    return numberResult(std::sqrt(ss / static_cast<double>(v.size() - 1)));
}

}  // namespace

void registerStatisticalFunctions(FunctionRegistry& r)
{
    r.add({"AVERAGE", 1, 255, "r", 0, fnAverage});
    r.add({"AVERAGEIF", 2, 3, "rvr", 0, fnAverageIf});
    r.add({"COUNT", 1, 255, "r", 0, fnCount});
    r.add({"COUNTA", 1, 255, "r", 0, fnCountA});
    r.add({"COUNTBLANK", 1, 1, "r", 0, fnCountBlank});
    r.add({"COUNTIF", 2, 2, "rv", 0, fnCountIfs});
    r.add({"COUNTIFS", 2, 254, "rv|rv", 0, fnCountIfs});
    r.add({"MIN", 1, 255, "r", 0, extreme<false>});
    r.add({"MAX", 1, 255, "r", 0, extreme<true>});
    r.add({"MEDIAN", 1, 255, "r", 0, fnMedian});
    r.add({"LARGE", 2, 2, "rv", 0, kth<true>});
    r.add({"SMALL", 2, 2, "rv", 0, kth<false>});
    r.add({"RANK", 2, 3, "vrv", 0, fnRank});
    r.add({"STDEV", 1, 255, "r", 0, fnStdev});
}

}  // namespace xl::formula
