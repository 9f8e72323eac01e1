#pragma once
// A1 cell references as files store them ("B7", "AA10"), checked against the grid.

#include <cstdint>
#include <string>
#include <string_view>

namespace xl::xlsx {

struct CellRef {
    int32_t row = 0;  // 1-based
    int32_t col = 0;  // 1-based
    bool operator==(const CellRef&) const = default;
};

struct RangeRef {
    CellRef first;
    CellRef last;
};

// False for text that is no reference or lies outside the grid; "$" signs are allowed.
bool parseCellRef(std::string_view text, CellRef& out);
// "A1:B3" or a single cell.
bool parseRangeRef(std::string_view text, RangeRef& out);
// Column letters: 1 -> "A", 28 -> "AB".
std::string columnLetters(int32_t col);
void appendCellRef(std::string& out, int32_t row, int32_t col);
std::string cellRefText(int32_t row, int32_t col);

}  // namespace xl::xlsx
