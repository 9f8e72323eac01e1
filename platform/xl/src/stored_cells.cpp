#include "src/stored_cells.h"

#include <algorithm>
#include <functional>

namespace xl::detail {

StoredCells::StoredCells(const SheetData& sheet, const CellRect& area, Options options) : area_(area)
{
    const int32_t firstColumn = std::max(area.col1, 1), lastColumn = std::min<int32_t>(area.col2, kMaxColumns);
    std::vector<const CellRect*> blocks;
    if (options.arrayMembers)
        for (const auto& b : sheet.arrayBlocks)
            if (b.row1 <= area.row2 && area.row1 <= b.row2 && b.col1 <= lastColumn && firstColumn <= b.col2)
                blocks.push_back(&b);
    // The columns that may hold cells: those written to, and those that blocks cross.
    std::vector<int32_t> columns;
    for (int32_t col = firstColumn; col <= std::min<int32_t>(lastColumn, int32_t(sheet.columns.size())); ++col)
        if (sheet.column(col))
            columns.push_back(col);
    for (const auto* b : blocks)
        for (int32_t col = std::max(b->col1, firstColumn); col <= std::min(b->col2, lastColumn); ++col)
            columns.push_back(col);
    if (!blocks.empty()) {
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    }
    cursors_.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Cursor& c = cursors_[i];
        c.col = columns[i];
        c.styleFrom = c.memberFrom = area.row1;
        if (const Column* column = sheet.column(c.col)) {
            const auto pos = column->cells.position(std::size_t(std::max(area.row1, 1) - 1));
            c.hasCells = true;
            c.block = pos.first;
            c.blockEnd = column->cells.end();
            c.offset = pos.second;
            if (options.styled) {
                c.styled = true;
                c.segment = column->styles.begin_segment();
                c.segmentEnd = column->styles.end_segment();
            }
        }
        for (const auto* b : blocks) {
            if (c.col < b->col1 || c.col > b->col2)
                continue;
            const int32_t first = std::max(c.col == b->col1 ? b->row1 + 1 : b->row1, area.row1);
            const int32_t last = std::min(b->row2, area.row2);
            if (first <= last)
                c.members.emplace_back(first, last);
        }
        std::sort(c.members.begin(), c.members.end());
    }
    for (uint32_t i = 0; i < cursors_.size(); ++i)
        if (const int32_t row = cursors_[i].nextRow(area_.row2))
            heap_.emplace_back(row, i);
    std::make_heap(heap_.begin(), heap_.end(), std::greater<>());
}

bool StoredCells::next(int32_t& row, int32_t& col)
{
    if (heap_.empty())
        return false;
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
    auto [r, i] = heap_.back();
    Cursor& c = cursors_[i];
    row = r;
    col = c.col;
    c.pass(r);
    if (const int32_t again = c.nextRow(area_.row2)) {
        heap_.back().first = again;
        std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
    } else {
        heap_.pop_back();
    }
    return true;
}

int32_t StoredCells::Cursor::nextRow(int32_t lastRow)
{
    int32_t best = 0;
    auto take = [&](int32_t r) {
        if (r <= lastRow && (best == 0 || r < best))
            best = r;
    };
    if (hasCells) {
        while (block != blockEnd && (block->type == mdds::mtv::element_type_empty || offset >= block->size)) {
            ++block;
            offset = 0;
        }
        if (block != blockEnd)
            take(int32_t(block->position + offset) + 1);
    }
    if (styled) {
        while (segment != segmentEnd && (segment->value == 0 || segment->end <= styleFrom))
            ++segment;
        if (segment != segmentEnd)
            take(std::max(styleFrom, segment->start));
    }
    while (member < members.size() && members[member].second < memberFrom)
        ++member;
    if (member < members.size())
        take(std::max(memberFrom, members[member].first));
    return best;
}

void StoredCells::Cursor::pass(int32_t row)
{
    if (hasCells && block != blockEnd && int32_t(block->position + offset) + 1 == row)
        ++offset;
    styleFrom = memberFrom = row + 1;
}

}  // namespace xl::detail
