#pragma once
// A worksheet: its cells, names, embedded charts, pivot tables and auditing state.

#include "xl/cell_block.h"
#include "xl/sheet.h"
#include "xl/tracer_arrows.h"

#include <functional>
#include <optional>

namespace xl {

class Worksheet : public Sheet {
public:
    explicit Worksheet(std::shared_ptr<detail::SheetData> d);
    std::string TypeName() const override { return "Worksheet"; }

    // A1 text in any letter case, with "$", areas separated by ",", whole rows ("3:5")
    // and columns ("B:D"), or a defined name of the book or sheet. Text qualified with
    // another sheet or book is refused (1004).
    RangePtr Range(const std::string& Cell1) const;
    RangePtr Range(const std::string& Cell1, const std::string& Cell2) const;
    RangePtr Range(const RangePtr& Cell1, const RangePtr& Cell2) const;
    RangePtr Cells() const;                            // the whole sheet
    RangePtr Cells(int32_t RowIndex, int32_t ColumnIndex) const;
    // The cell at (Row, Column) as a place, no Range made (cell_place.h); outside the grid 1004.
    CellPlace place(int32_t Row, int32_t Column) const;
    // Whether the sheet is alive and bears that name (letter case aside), read without
    // a copy of its name: for callers that remember sheets found by name.
    bool bearsName(std::string_view name) const;
    RangePtr Rows() const;
    RangePtr Rows(int32_t Row) const;
    RangePtr Columns() const;
    RangePtr Columns(int32_t Column) const;
    RangePtr UsedRange() const;

    // Evaluates formula text with this sheet as the sheet of unqualified references.
    automation::Variant Evaluate(const std::string& Name) const;
    // The same as if the text stood in the cell (Row, Column) of this sheet: ROW(), COLUMN()
    // and a table's #This Row count from there.
    automation::Variant Evaluate(const std::string& Name, int32_t Row, int32_t Column) const;
    void Calculate();

    NamesPtr Names() const;  // the names local to this sheet
    ChartObjectsPtr ChartObjects() const;
    ChartObjectPtr ChartObjects(const automation::Variant& Index) const;
    PivotTablesPtr PivotTables() const;
    PivotTablePtr PivotTables(const automation::Variant& Index) const;

    // A cell of a circular reference on this sheet, or null when there is none.
    RangePtr CircularReference() const;
    // Removes every tracer arrow of the sheet.
    void ClearArrows();
    // The cells whose precedents / dependents are traced, by row and column, with the
    // levels drawn (what ShowPrecedents / ShowDependents set).
    std::vector<TracedCell> precedentArrows() const;
    std::vector<TracedCell> dependentArrows() const;
    // The arrows of those traces, worked out from the formulas as they read now.
    std::vector<TracerArrow> tracerArrows() const;

    // A view's window of cells in one call: the cells of `block` that hold something,
    // with values, display texts and formats (cell_block.h). `out` is refilled.
    void readBlock(const CellRect& block, CellBlock& out) const;

    double StandardWidth() const;
    void setStandardWidth(double width);
};

}  // namespace xl
