#pragma once
// Moving and copying formulas, and converting their text between reference styles.

#include "formula/ast.h"
#include "formula/lexer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace xl::formula {

// The formula as copied from `fromRow, fromColumn` to `toRow, toColumn`: relative
// references keep their offsets, so a formula needs a new copy only when some
// reference falls off the grid there; those become #REF! (keeping their sheet).
// Returns the same formula when nothing changes.
std::shared_ptr<const Formula> copyFormula(const std::shared_ptr<const Formula>& formula, int32_t fromRow,
                                           int32_t fromColumn, int32_t toRow, int32_t toColumn);

// The formula as moved: relative references keep pointing at the same cells (their
// offsets change by the move), as when a cell is cut and pasted.
std::shared_ptr<const Formula> moveFormula(const std::shared_ptr<const Formula>& formula, int32_t fromRow,
                                           int32_t fromColumn, int32_t toRow, int32_t toColumn);

// The kinds of ConvertFormula's ToAbsolute (the program's numbering).
enum class ReferenceType : int32_t { Absolute = 1, AbsoluteRowRelativeColumn = 2, RelativeRowAbsoluteColumn = 3, Relative = 4 };

// ConvertFormula: the formula text in another style, or with its references made
// absolute or relative. relativeRow/Column is the cell relative references count from.
// Text without a leading "=" converts as a formula too (and comes back without one).
// Nothing when the text does not parse.
std::optional<std::string> convertFormula(std::string_view formula, RefStyle from, RefStyle to,
                                          std::optional<ReferenceType> toAbsolute, int32_t relativeRow,
                                          int32_t relativeColumn);

}  // namespace xl::formula
