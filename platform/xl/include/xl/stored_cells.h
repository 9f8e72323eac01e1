#pragma once
// The cells of a range that hold something, found without visiting the empty ones.

#include "xl/cell_place.h"
#include "xl/fwd.h"

#include <functional>

namespace xl {

// The range's cells that hold something (a constant, a formula, a member of an array
// formula), in the order its iterator gives them (area by area, row by row), the empty
// ones skipped: a range over a whole sheet costs what the sheet holds, not its size. A
// cell of two areas comes twice. visit returns false to stop the walk.
void forEachStoredCell(const Range& range, const std::function<bool(const CellPlace&)>& visit);

}  // namespace xl
