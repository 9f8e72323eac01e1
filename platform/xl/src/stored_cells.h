#pragma once
// The cells a sheet stores, row by row and left to right, found without visiting the
// empty ones: each column's cells are read block by block and the columns merged by
// row, so a sheet holding A1 and XFD1048576 costs two cells, not the grid between.

#include "src/store.h"

#include <cstdint>
#include <vector>

namespace xl::detail {

class StoredCells {
public:
    struct Options {
        // Also the empty cells that carry a style of their own (not one of their column's).
        bool styled = false;
        // Also the members of array formulas (the cells of a block other than its top-left
        // one), which hold nothing of their own.
        bool arrayMembers = false;
    };
    StoredCells(const SheetData& sheet, const CellRect& area, Options options);

    // The next cell within the area (1-based row and column); false when none is left.
    bool next(int32_t& row, int32_t& col);

private:
    struct Cursor {
        int32_t col = 0;
        // The cells: the block holding the next candidate, and the offset in it.
        bool hasCells = false;
        ColumnCells::const_iterator block, blockEnd;
        std::size_t offset = 0;
        // The styles: the segment holding the next candidate row.
        mdds::flat_segment_tree<int32_t, StyleId>::const_segment_iterator segment, segmentEnd;
        bool styled = false;
        int32_t styleFrom = 0;
        // The array members: runs of rows (first, last), in order.
        std::vector<std::pair<int32_t, int32_t>> members;
        std::size_t member = 0;
        int32_t memberFrom = 0;

        // The first row at or after the last one taken that holds a cell; 0 for none.
        int32_t nextRow(int32_t lastRow);
        // The row just taken: every source moves past it.
        void pass(int32_t row);
    };
    CellRect area_;
    std::vector<Cursor> cursors_;
    // Min-heap of (row, cursor index).
    std::vector<std::pair<int32_t, uint32_t>> heap_;
};

}  // namespace xl::detail
