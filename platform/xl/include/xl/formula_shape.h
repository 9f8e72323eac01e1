#pragma once
// A cell's formula as the host compiled it. Cells whose formulas read the same in R1C1
// (a column of "=A1*2", "=A2*2", ...) share one compiled formula, so a caller that has
// read one of them knows what the others hold from the shared identity and each cell's
// place, without asking for their texts.

#include <cstdint>
#include <memory>
#include <string>

namespace xl {

class FormulaShape {
public:
    FormulaShape() = default;

    // None: the cell holds no formula, or one whose text depends on more than its place
    // (a reference to another book, which prints with its folder once that book is
    // closed; a name of the book itself, which prints with the book's name; an array
    // formula; a formula kept as the file had it).
    explicit operator bool() const { return compiled_ != nullptr; }
    // The same for every cell that shares the compiled formula; kept alive by the shape.
    const void* id() const { return compiled_.get(); }
    // The cell, 1-based.
    int32_t row() const { return row_; }
    int32_t column() const { return column_; }

    // The text Range::Formula gives in the cell ("=A1*2").
    std::string text() const { return textAt(row_, column_); }
    // The text the formula shows in another cell, relative references moved along;
    // one that runs off the grid wraps around it.
    std::string textAt(int32_t row, int32_t column) const;

    bool operator==(const FormulaShape& o) const
    {
        return compiled_ == o.compiled_ && row_ == o.row_ && column_ == o.column_;
    }

private:
    friend class CellPlace;
    FormulaShape(std::shared_ptr<const void> compiled, int32_t row, int32_t column)
        : compiled_(std::move(compiled)), row_(row), column_(column)
    {
    }

    std::shared_ptr<const void> compiled_;
    int32_t row_ = 0, column_ = 0;
};

}  // namespace xl
