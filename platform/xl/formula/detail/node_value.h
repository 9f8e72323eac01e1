#pragma once
// What the dependency walk asks of the evaluator.

#include "formula/ast.h"
#include "formula/eval_context.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace xl::formula::detail {

// The value of the formula's node `node` evaluated at `at`, outside an array formula: a
// reference stays a reference.
Value nodeValue(const Formula& formula, EvalContext& host, const CellAddress& at, std::size_t node);

// The data rows of the book's table of that name, which its name alone stands for; none
// when the book has no such table or the table no data rows.
std::optional<Area> tableData(EvalContext& host, BookId book, std::string_view name);

}  // namespace xl::formula::detail
