#pragma once
// What a formula reads when that depends only on the cell it sits in: the books and
// sheets of its references are resolved once, and the areas for any cell of the same
// sheet follow by arithmetic on the references' relative parts. Used where many cells
// share one compiled formula (a filled column) and all their dependencies are needed.

#include "formula/ast.h"

#include <optional>
#include <utility>
#include <vector>

namespace xl::formula {

class EvalContext;

// Where a reference points before its rows and columns are placed: the book and sheets
// its prefix names, seen from a formula whose own book and sheet are `book` and `sheet`.
struct ReferenceTarget {
    enum Kind : uint8_t { Found, UnknownBook, UnknownSheet } kind = Found;
    BookId book = NoBook;
    SheetId firstSheet = 0, lastSheet = 0;
};
ReferenceTarget prefixTarget(const Formula& formula, const RefNode& ref, BookId book, SheetId sheet, EvalContext& host);
inline ReferenceTarget referenceTarget(const Formula& formula, const RefNode& ref, BookId book, SheetId sheet,
                                       EvalContext& host)
{
    if (ref.prefix < 0)
        return {ReferenceTarget::Found, book, sheet, sheet};
    return prefixTarget(formula, ref, book, sheet, host);
}

// The rows and columns a reference covers from the cell (row, column), 0-based;
// false when they fall off the grid.
inline bool placeReference(const RefNode& r, int32_t row, int32_t column, Area& a)
{
    // Worked out in locals and stored once: reading back fields just written stalls.
    int32_t r1 = 0, r2 = MaxRows - 1, c1 = 0, c2 = MaxColumns - 1;
    if (r.shape != RefShape::Columns) {
        r1 = coordinateAt(r.firstRow, row, MaxRows);
        r2 = coordinateAt(r.lastRow, row, MaxRows);
        if (r1 > r2)
            std::swap(r1, r2);
    }
    if (r.shape != RefShape::Rows) {
        c1 = coordinateAt(r.firstColumn, column, MaxColumns);
        c2 = coordinateAt(r.lastColumn, column, MaxColumns);
        if (c1 > c2)
            std::swap(c1, c2);
    }
    a.firstRow = r1;
    a.lastRow = r2;
    a.firstColumn = c1;
    a.lastColumn = c2;
    return r1 >= 0 && r2 < MaxRows && c1 >= 0 && c2 < MaxColumns;
}

class StaticDependencies {
public:
    // The plan for `formula` on the sheet of `at`; none when what the formula reads
    // depends on more than the cell's position: a defined name or table, or a range
    // between references other than two plain ones.
    static std::optional<StaticDependencies> of(const Formula& formula, const CellAddress& at, EvalContext& host);

    // Appends the areas dependenciesOf gives for the formula at (row, column) of the
    // plan's sheet, in the same order.
    void areasAt(int32_t row, int32_t column, std::vector<Area>& out) const;

private:
    // A plain reference, or a range "first:second" between two of them.
    struct Item {
        const RefNode* first = nullptr;
        const RefNode* second = nullptr;
        ReferenceTarget target;
    };
    std::vector<Item> items_;
};

}  // namespace xl::formula
