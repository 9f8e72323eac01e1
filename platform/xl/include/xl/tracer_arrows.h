#pragma once
// Reading the tracer arrows a sheet shows (Range::ShowPrecedents draws and removes them).

#include "xl/range.h"

#include <cstdint>

namespace xl {

// How many levels of precedent arrows are drawn from the range's first cell (0: none).
int32_t precedentArrowLevel(const Range& range);

}  // namespace xl
