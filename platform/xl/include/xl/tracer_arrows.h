#pragma once
// Tracer arrows of a worksheet as a view draws them: the cells whose precedents or
// dependents are traced (Range.ShowPrecedents / ShowDependents, with the number of
// levels drawn), and the arrows those traces give.

#include "xl/range.h"

#include <cstdint>
#include <optional>
#include <string>

namespace xl {

// A cell whose arrows are shown, and how many levels are drawn from it.
struct TracedCell {
    int32_t row = 0, col = 0;
    int32_t levels = 0;
    bool operator==(const TracedCell&) const = default;
};

// One arrow: from what is read (a cell or a block) to the formula cell that reads it.
// An end that lies on another sheet or in another book has no block on this sheet:
// `elsewhere` names it ("[Book2.xlsx]Sheet2!$A$1:$B$3"), and a view draws a sheet
// icon for it.
struct TracerArrow {
    std::optional<CellRect> from;
    std::optional<CellRect> to;  // a single cell
    std::string elsewhere;
    int32_t level = 1;        // 1: next to the traced cell; 2: one step further ...
    bool dependents = false;  // drawn by a dependents trace (else a precedents trace)
    bool operator==(const TracerArrow&) const = default;
};

// How many levels of precedent arrows are drawn from the range's first cell (0: none).
int32_t precedentArrowLevel(const Range& range);

}  // namespace xl
