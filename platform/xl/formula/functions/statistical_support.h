#pragma once
// What the statistical families share: the numbers of a call's arguments, read by
// the SUM rules (numbers only in references) or by the rules of the functions ending
// in A (Booleans and text in references count too), and the moments about the mean.

#include "formula/functions/function_support.h"

#include <optional>
#include <variant>
#include <vector>

namespace xl::functions {

using Numbers = std::variant<std::vector<double>, ErrorValue>;

// The numbers of arguments [first, end) by the SUM rules.
Numbers collectNumbers(CallContext& call, int first, int end);
// The same by the rules of AVERAGEA, MAXA, STDEVA...: in references and arrays TRUE
// is 1, FALSE and text 0, empty cells are skipped; values written directly are
// coerced ("3" is 3, "x" #VALUE!).
Numbers collectValuesA(CallContext& call, int first, int end);
// Every argument by the SUM rules, or by the A rules.
Numbers collectAll(CallContext& call, bool countTextAndLogicals = false);

double mean(const std::vector<double>& v);
// The sum of squared deviations from the mean.
double sumOfSquares(const std::vector<double>& v);
// As of a sample (divided by n - 1) or of a whole population (by n); nothing when
// there are too few values (#DIV/0! for the callers).
std::optional<double> variance(const std::vector<double>& v, bool sample);

}  // namespace xl::functions

namespace xl::formula {
class FunctionRegistry;
// The parts of the statistical family in files of their own, registered with it.
void registerStatisticalSpreadFunctions(FunctionRegistry& registry);        // statistical_spread.cpp
void registerStatisticalOrderFunctions(FunctionRegistry& registry);         // statistical_order.cpp
void registerStatisticalRegressionFunctions(FunctionRegistry& registry);    // statistical_regression.cpp
void registerStatisticalNormalFunctions(FunctionRegistry& registry);        // statistical_normal.cpp
void registerStatisticalDistributionFunctions(FunctionRegistry& registry);  // statistical_distributions.cpp
void registerStatisticalConditionalFunctions(FunctionRegistry& registry);   // statistical_conditional.cpp
void registerStatisticalLinestFunctions(FunctionRegistry& registry);        // statistical_linest.cpp
void registerStatisticalProbabilityFunctions(FunctionRegistry& registry);   // statistical_probability.cpp
}  // namespace xl::formula
