#pragma once
// A block of a worksheet read in one call, for a view that shows a window of cells:
// the cells that hold something, with their values, display texts and formats.
// Nothing here creates an object per cell.
//
//   xl::CellBlock block;
//   sheet->readBlock({1, 1, 30, 50}, block);  // rows 1-30, columns A-AX
//   for (const auto& c : block.cells)
//       paint(c.row, c.col, c.text, block.styles[c.style]);

#include "xl/loader.h"
#include "xl/range.h"

#include <automation/variant.h>

#include <cstdint>
#include <string>
#include <vector>

namespace xl {

struct BlockCell {
    int32_t row = 0, col = 0;
    // The value as Value2 gives it (no Date or Currency types); Empty for a formula
    // that gives nothing.
    automation::Variant value;
    // What the cell shows: the value under its number format, fitted to the column
    // width ("####" for a number that does not fit), as Range.Text gives it.
    std::string text;
    uint32_t style = 0;  // index into CellBlock::styles
    bool hasFormula = false;
};

struct CellBlock {
    CellRect block;
    // The cells of the block that hold a value or a formula, column by column and
    // top to bottom within a column. Empty cells are left out, styled or not.
    std::vector<BlockCell> cells;
    // The formats the cells use (number format, bold, italic ...).
    std::vector<CellStyle> styles;
};

}  // namespace xl
