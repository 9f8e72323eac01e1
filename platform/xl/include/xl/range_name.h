#pragma once
// The defined name of a range without the error that Range::Name raises when there is
// none: a caller that asks of every cell (a map's titles) need not pay for an error
// each time.

#include "xl/cell_place.h"
#include "xl/range.h"

namespace xl {

// The workbook's name whose reference is exactly this range (its sheet and areas);
// null when there is none.
NamePtr definedNameOf(const Range& range);
NamePtr definedNameOf(const CellPlace& cell);

}  // namespace xl
