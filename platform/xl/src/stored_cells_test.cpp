// The walk over the cells a sheet stores: row by row and left to right, whatever the
// columns hold, with styled blanks and array members only when asked for.

#include "src/stored_cells.h"

#include "xl/xl.h"

#include <gtest/gtest.h>

#include <string>

namespace xl::detail {
namespace {

std::string walked(const SheetData& s, const CellRect& area, StoredCells::Options o)
{
    std::string out;
    StoredCells cells(s, area, o);
    for (int32_t r = 0, c = 0; cells.next(r, c);)
        out += std::to_string(r) + "," + std::to_string(c) + " ";
    return out;
}

TEST(StoredCells, RowByRowThroughWhatTheSheetHolds)
{
    auto app = Application::create();
    auto wb = app->Workbooks()->Add();
    auto ws = std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
    for (const char* cell : {"XFD1", "A1", "A1048576", "C2", "B2"})
        ws->Range(cell)->setValue(automation::Variant(1.0));
    ws->Range("C5")->setFormula(automation::Variant("=1+1"));
    ws->Range("D3")->setNumberFormat("0.00");  // a styled blank
    ws->Range("F2:G3")->setFormulaArray(automation::Variant("=B2:C3*2"));
    const SheetData& s = *ws->data();
    const CellRect grid{1, 1, kMaxRows, kMaxColumns};
    EXPECT_EQ(walked(s, grid, {}), "1,1 1,16384 2,2 2,3 2,6 5,3 1048576,1 ");
    EXPECT_EQ(walked(s, grid, {.styled = true, .arrayMembers = true}),
              "1,1 1,16384 2,2 2,3 2,6 2,7 3,4 3,6 3,7 5,3 1048576,1 ");
    // Within an area: the members of a block that it cuts.
    EXPECT_EQ(walked(s, {3, 3, 5, 7}, {.styled = true, .arrayMembers = true}), "3,4 3,6 3,7 5,3 ");
    EXPECT_EQ(walked(s, {6, 2, 1048575, 16384}, {.styled = true, .arrayMembers = true}), "");
}

}  // namespace
}  // namespace xl::detail
