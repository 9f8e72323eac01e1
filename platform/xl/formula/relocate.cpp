/*
 * Moves, copies and reprints parsed formulas whose relative references are stored as offsets from
 * the formula's cell. copyFormula keeps the offsets and turns each reference that would fall off
 * the grid at the destination into a BadRef node. moveFormula shifts the offsets so they still
 * name the same cells. convertFormula parses text, can force a reference type, and prints it in
 * another style. The first two hand back the input pointer when nothing changes and copy the
 * formula only when something does.
 */
#include "formula/relocate.h"

#include "formula/parser.h"
#include "formula/printer.h"

namespace xl::formula {
namespace {

bool offGrid(const RefCoord& c, int32_t origin, int32_t limit)
{
    // An absolute coordinate names a fixed cell, so it is never off the grid. A relative one is
    // off when origin plus offset leaves [0, limit), for example offset -3 seen from row 1.
    if (c.absolute)
        return false;
    const int32_t v = origin + c.value;
    return v < 0 || v >= limit;
}

// A whole-column reference has no row bounds to check, and a whole-row reference has no column
// bounds.
bool rowsUsed(const RefNode& r) { return r.shape != RefShape::Columns; }
bool columnsUsed(const RefNode& r) { return r.shape != RefShape::Rows; }

bool offGrid(const RefNode& r, int32_t row, int32_t column)
{
    return (rowsUsed(r) && (offGrid(r.firstRow, row, MaxRows) || offGrid(r.lastRow, row, MaxRows))) ||
           (columnsUsed(r) && (offGrid(r.firstColumn, column, MaxColumns) || offGrid(r.lastColumn, column, MaxColumns)));
}

RefCoord withType(RefCoord c, bool absolute, int32_t origin, int32_t limit)
{
    if (c.absolute == absolute)
        return c;
    // Made absolute, the offset becomes the cell it names, wrapped by coordinateAt. Offset -2 at
    // origin 5 gives 3. Made relative, absolute 3 at origin 5 gives -2.
    c.value = absolute ? coordinateAt(c, origin, limit) : c.value - origin;
    c.absolute = absolute;
    return c;
}

}  // namespace

std::shared_ptr<const Formula> copyFormula(const std::shared_ptr<const Formula>& formula, int32_t fromRow,
                                           int32_t fromColumn, int32_t toRow, int32_t toColumn)
{
    (void)fromRow;
    (void)fromColumn;
    // This stays null until the first off-grid reference is found, so a formula that fits the
    // destination is returned shared and never copied.
    std::shared_ptr<Formula> copy;
    for (std::size_t i = 0; i < formula->nodes.size(); ++i) {
        const Node& n = formula->nodes[i];
        if (n.kind != NodeKind::Reference || !offGrid(formula->references[n.index], toRow, toColumn))
            continue;
        if (!copy)
            copy = std::make_shared<Formula>(*formula);
        copy->nodes[i].kind = NodeKind::BadRef;
    }
    return copy ? copy : formula;
}

std::shared_ptr<const Formula> moveFormula(const std::shared_ptr<const Formula>& formula, int32_t fromRow,
                                           int32_t fromColumn, int32_t toRow, int32_t toColumn)
{
    // Relative offsets are cut by the distance moved so they still point at the same cells. Offset
    // -1 at row 5 names row 4, and a move to row 7 (dr 2) makes it -3, still row 4.
    const int32_t dr = toRow - fromRow, dc = toColumn - fromColumn;
    if ((dr == 0 && dc == 0) || formula->references.empty())
        return formula;
    auto copy = std::make_shared<Formula>(*formula);
    for (RefNode& r : copy->references) {
        for (RefCoord* c : {&r.firstRow, &r.lastRow})
            if (!c->absolute)
                c->value -= dr;
        for (RefCoord* c : {&r.firstColumn, &r.lastColumn})
            if (!c->absolute)
                c->value -= dc;
    }
    return copy;
}

std::optional<std::string> convertFormula(std::string_view formula, RefStyle from, RefStyle to,
                                          std::optional<ReferenceType> toAbsolute, int32_t relativeRow,
                                          int32_t relativeColumn)
{
    // The output starts with "=" only if the input did.
    const bool equals = !formula.empty() && formula[0] == '=';
    ParseOptions po;
    po.style = from;
    po.row = relativeRow;
    po.column = relativeColumn;
    auto parsed = parseFormula(formula, po);
    if (!parsed)
        return std::nullopt;
    std::shared_ptr<const Formula> f = parsed.formula;
    // Every bound of every reference is set to the requested type, as seen from relativeRow and
    // relativeColumn.
    if (toAbsolute) {
        const bool absRow = *toAbsolute == ReferenceType::Absolute || *toAbsolute == ReferenceType::AbsoluteRowRelativeColumn;
        const bool absCol = *toAbsolute == ReferenceType::Absolute || *toAbsolute == ReferenceType::RelativeRowAbsoluteColumn;
        auto copy = std::make_shared<Formula>(*f);
        for (RefNode& r : copy->references) {
            r.firstRow = withType(r.firstRow, absRow, relativeRow, MaxRows);
            r.lastRow = withType(r.lastRow, absRow, relativeRow, MaxRows);
            r.firstColumn = withType(r.firstColumn, absCol, relativeColumn, MaxColumns);
            r.lastColumn = withType(r.lastColumn, absCol, relativeColumn, MaxColumns);
        }
        f = copy;
    }
    PrintOptions pr;
    pr.style = to;
    pr.row = relativeRow;
    pr.column = relativeColumn;
    pr.leadingEquals = equals;
    return printFormula(*f, pr);
}

}  // namespace xl::formula
