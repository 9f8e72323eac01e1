#pragma once
// The blocks of a range. Nearly every range is one block (a cell, a column, a block
// of a formula's reference), kept in place; only a range of several areas holds them
// on the heap. Reads as a read-only list of CellRect: size, [], front, iteration, a
// span, and a std::vector where one is wanted.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace xl {

// One rectangular block of cells, 1-based and inclusive.
struct CellRect {
    int32_t row1 = 1, col1 = 1, row2 = 1, col2 = 1;
    int32_t rows() const { return row2 - row1 + 1; }
    int32_t columns() const { return col2 - col1 + 1; }
    int64_t count() const { return int64_t(rows()) * columns(); }
    bool contains(int32_t r, int32_t c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
    bool operator==(const CellRect&) const = default;
};

class CellRects {
public:
    CellRects() = default;
    CellRects(const CellRect& one) : one_(one), single_(true) {}
    CellRects(std::vector<CellRect> blocks)
    {
        if (blocks.size() == 1)
            *this = CellRects(blocks.front());
        else
            many_ = std::move(blocks);
    }
    CellRects(std::initializer_list<CellRect> blocks)
    {
        if (blocks.size() == 1)
            *this = CellRects(*blocks.begin());
        else
            many_.assign(blocks);
    }

    std::size_t size() const { return single_ ? 1 : many_.size(); }
    bool empty() const { return size() == 0; }
    const CellRect* begin() const { return single_ ? &one_ : many_.data(); }
    const CellRect* end() const { return begin() + size(); }
    const CellRect& operator[](std::size_t i) const { return begin()[i]; }
    const CellRect& front() const { return *begin(); }
    const CellRect& back() const { return end()[-1]; }

    operator std::span<const CellRect>() const { return {begin(), size()}; }
    operator std::vector<CellRect>() const { return {begin(), end()}; }

    bool operator==(const CellRects& o) const
    {
        return size() == o.size() && std::equal(begin(), end(), o.begin());
    }

private:
    CellRect one_;
    bool single_ = false;           // one_ is the only block
    std::vector<CellRect> many_;    // otherwise: none, or two or more blocks
};

}  // namespace xl
