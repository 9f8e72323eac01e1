#pragma once
// What a formula reads when that depends only on the cell it sits in: the books and
// sheets of its references are resolved once, and the areas for any cell of the same
// sheet follow by arithmetic on the references' relative parts. Used where many cells
// share one compiled formula (a filled column) and all their dependencies are needed.

#include "formula/ast.h"

#include <optional>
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
ReferenceTarget referenceTarget(const Formula& formula, const RefNode& ref, BookId book, SheetId sheet,
                                EvalContext& host);

// The rows and columns a reference covers from the cell (row, column), 0-based;
// false when they fall off the grid.
bool placeReference(const RefNode& ref, int32_t row, int32_t column, Area& out);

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
