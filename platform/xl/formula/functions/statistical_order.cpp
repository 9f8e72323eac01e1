// Statistical functions of order: percentiles and quartiles (inclusive and exclusive),
// percent ranks, the trimmed mean, frequencies in bins, and the ranks that tell ties apart by their average.

#include "formula/function_registry.h"
#include "formula/functions/statistical_support.h"

#include <algorithm>
#include <cmath>

namespace xl::formula {
namespace {

using namespace xl::functions;

// The sorted numbers of argument 0 and the number of argument 1.
struct SortedAndNumber {
    std::vector<double> values;
    double x = 0;
    std::optional<ErrorValue> error;
};

SortedAndNumber sortedAndNumber(CallContext& call)
{
    SortedAndNumber s;
    auto r = collectNumbers(call, 0, 1);
    if (auto* e = std::get_if<ErrorValue>(&r)) {
        s.error = *e;
        return s;
    }
    ErrorValue err{};
    if (!take(call.number(1), s.x, err)) {
        s.error = err;
        return s;
    }
    s.values = std::move(std::get<std::vector<double>>(r));
    std::sort(s.values.begin(), s.values.end());
    return s;
}

// The value at a 0-based position between two sorted values.
double interpolate(const std::vector<double>& v, double position)
{
    const auto low = static_cast<std::size_t>(std::floor(position));
    if (low + 1 >= v.size())
        return v[low];
    return v[low] + (position - static_cast<double>(low)) * (v[low + 1] - v[low]);
}

// PERCENTILE(.INC) over k in [0, 1]; PERCENTILE.EXC over (0, 1), within the n values'
// 1/(n+1) steps. QUARTILE(.INC/.EXC) are the same with k = quart/4, quart truncated.
template <bool Exclusive, bool Quartile>
Value fnPercentile(CallContext& call)
{
    if (const Value k = call.scalar(call.arg(1)); k.isError())
        return k;  // before an error among the values
    auto s = sortedAndNumber(call);
    if (s.error)
        return *s.error;
    double k = s.x;
    if (Quartile)
        k = std::trunc(k) / 4;
    const auto n = static_cast<double>(s.values.size());
    if (s.values.empty()) {
        // Values that are no numbers (text, logical values) are #VALUE!; nothing at all is #NUM!.
        bool anyValue = false;
        call.forEachValue(call.arg(0), [&](const Value& v, bool) {
            anyValue = !v.isEmpty();
            return !anyValue;
        });
        return anyValue ? ErrorValue::Value : ErrorValue::Num;
    }
    if (k < 0 || k > 1 || (Exclusive && (k == 0 || k == 1)))
        return ErrorValue::Num;
    if (!Exclusive)
        return numberResult(interpolate(s.values, k * (n - 1)));
    const double position = k * (n + 1);
    if (position < 1 || position > n)
        return ErrorValue::Num;
    return numberResult(interpolate(s.values, position - 1));
}

// PERCENTRANK(.INC/.EXC)(array, x, [significance]): where x falls among the values,
// interpolated between neighbours, truncated to `significance` digits (3).
template <bool Exclusive>
Value fnPercentRank(CallContext& call)
{
    auto s = sortedAndNumber(call);
    if (s.error)
        return *s.error;
    double digits = 3;
    ErrorValue err{};
    if (!take(integerArg(call, 2, 3), digits, err))
        return err;
    const auto& v = s.values;
    if (v.empty() || digits < 1)
        return ErrorValue::Num;
    if (s.x < v.front() || s.x > v.back())
        return ErrorValue::NA;
    const auto n = static_cast<double>(v.size());
    const auto below = static_cast<double>(std::lower_bound(v.begin(), v.end(), s.x) - v.begin());
    double rank = below;  // 0-based position of x among the values
    if (v[static_cast<std::size_t>(below)] != s.x) {
        const auto lower = static_cast<std::size_t>(below) - 1;
        rank = static_cast<double>(lower) + (s.x - v[lower]) / (v[lower + 1] - v[lower]);
    }
    double result = Exclusive ? (rank + 1) / (n + 1) : (n == 1 ? 1.0 : rank / (n - 1));
    const double scale = std::pow(10.0, digits);
    return numberResult(std::floor(result * scale + 1e-9) / scale);
}

// TRIMMEAN(array, percent): the mean without the given share of the values, half of
// them from each end, the count left out rounded down to an even number.
Value fnTrimMean(CallContext& call)
{
    auto s = sortedAndNumber(call);
    if (s.error)
        return *s.error;
    const auto n = static_cast<double>(s.values.size());
    if (s.values.empty() || s.x < 0 || s.x >= 1)
        return ErrorValue::Num;
    const auto cut = static_cast<std::size_t>(std::floor(n * s.x / 2));
    double sum = 0;
    for (std::size_t i = cut; i < s.values.size() - cut; ++i)
        sum += s.values[i];
    return numberResult(sum / (n - 2 * static_cast<double>(cut)));
}

// FREQUENCY(data, bins): a column of how many values fall at or below each bin and
// above the next smaller one, in the bins' own order, and last how many lie above all.
Value fnFrequency(CallContext& call)
{
    auto data = collectNumbers(call, 0, 1);
    if (auto* e = std::get_if<ErrorValue>(&data))
        return *e;
    auto bins = collectNumbers(call, 1, 2);
    if (auto* e = std::get_if<ErrorValue>(&bins))
        return *e;
    const auto& b = std::get<std::vector<double>>(bins);
    std::vector<std::size_t> order(b.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return b[x] < b[y]; });
    std::vector<double> counts(b.size() + 1, 0.0);
    for (double d : std::get<std::vector<double>>(data)) {
        const auto at = std::lower_bound(order.begin(), order.end(), d, [&](std::size_t i, double v) { return b[i] < v; });
        counts[at == order.end() ? b.size() : *at] += 1;
    }
    Array result(static_cast<int32_t>(counts.size()), 1);
    for (std::size_t i = 0; i < counts.size(); ++i)
        result.at(static_cast<int32_t>(i), 0) = counts[i];
    return Value(std::move(result));
}

// RANK.EQ(number, ref, [order]) is RANK; RANK.AVG gives ties the average of their ranks.
template <bool Average>
Value fnRankOf(CallContext& call)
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
    double before = 0, equal = 0;
    call.forEachValue(call.arg(1), [&](const Value& v, bool) {
        if (v.isNumber()) {
            equal += v.number() == x;
            before += ascending ? v.number() < x : v.number() > x;
        }
        return true;
    });
    if (equal == 0)
        return ErrorValue::NA;
    return Average ? before + (equal + 1) / 2 : before + 1;
}

}  // namespace

void registerStatisticalOrderFunctions(FunctionRegistry& r)
{
    r.add({"PERCENTILE", 2, 2, "rv", 0, fnPercentile<false, false>});
    r.add({"PERCENTILE.INC", 2, 2, "rv", 0, fnPercentile<false, false>});
    r.add({"PERCENTILE.EXC", 2, 2, "rv", 0, fnPercentile<true, false>});
    r.add({"QUARTILE", 2, 2, "rv", 0, fnPercentile<false, true>});
    r.add({"QUARTILE.INC", 2, 2, "rv", 0, fnPercentile<false, true>});
    r.add({"QUARTILE.EXC", 2, 2, "rv", 0, fnPercentile<true, true>});
    r.add({"PERCENTRANK", 2, 3, "rvv", 0, fnPercentRank<false>});
    r.add({"PERCENTRANK.INC", 2, 3, "rvv", 0, fnPercentRank<false>});
    r.add({"PERCENTRANK.EXC", 2, 3, "rvv", 0, fnPercentRank<true>});
    r.add({"TRIMMEAN", 2, 2, "rv", 0, fnTrimMean});
    r.add({"FREQUENCY", 2, 2, "rr", 0, fnFrequency});
    r.add({"RANK", 2, 3, "vrv", 0, fnRankOf<false>});
    r.add({"RANK.EQ", 2, 3, "vrv", 0, fnRankOf<false>});
    r.add({"RANK.AVG", 2, 3, "vrv", 0, fnRankOf<true>});
}

}  // namespace xl::formula
