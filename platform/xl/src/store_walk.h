#pragma once
// Walking the cells of a block of a sheet's store that hold something.

#include "src/store.h"

#include <algorithm>

namespace xl::detail {

// Calls visit(row, col) for each cell of the block that holds something (a constant or a
// formula), column by column and down each column, and then for each member of an array
// formula in the block (its top-left cell holds the formula; the members hold nothing of
// their own but show its values): the empty cells are skipped a run at a time, so the
// walk costs what the block holds, not its size. visit returns false to stop; so does
// the walk then.
template <class F>
bool forEachStoredCell(const SheetData& sheet, const CellRect& block, F&& visit)
{
    const int32_t lastCol = std::min<int32_t>(block.col2, int32_t(sheet.columns.size()));
    for (int32_t col = std::max(block.col1, 1); col <= lastCol; ++col) {
        const Column* c = sheet.column(col);
        if (!c || block.row1 > block.row2)
            continue;
        const std::size_t first = std::size_t(std::max(block.row1, 1) - 1), last = std::size_t(block.row2 - 1);
        for (auto blk = c->cells.position(first).first; blk != c->cells.end() && blk->position <= last; ++blk) {
            if (blk->type == mdds::mtv::element_type_empty)
                continue;
            const std::size_t from = std::max(first, blk->position), to = std::min(last, blk->position + blk->size - 1);
            for (std::size_t i = from; i <= to; ++i)
                if (!visit(int32_t(i + 1), col))
                    return false;
        }
    }
    for (const CellRect& a : sheet.arrayBlocks) {
        const int32_t r1 = std::max(a.row1, block.row1), r2 = std::min(a.row2, block.row2);
        const int32_t c1 = std::max(a.col1, block.col1), c2 = std::min(a.col2, block.col2);
        for (int32_t col = c1; col <= c2; ++col)
            for (int32_t row = r1; row <= r2; ++row)
                if ((row != a.row1 || col != a.col1) && !visit(row, col))
                    return false;
    }
    return true;
}

}  // namespace xl::detail
