#include "engine/model/cell_index.h"
#include "engine/model/model_part.h"
#include "engine/model/model_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <tuple>

using namespace klv;

namespace {

struct Cell {
    int sheet;  // 0 or 1
    int32_t row;
    int32_t column;
    auto operator<=>(const Cell&) const = default;
};

struct Layout {
    const char* name;
    std::vector<Cell> cells;
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

std::vector<Cell> column(int sheet, int32_t column, int32_t from, int32_t to, int32_t step = 1)
{
    std::vector<Cell> out;
    for (int32_t r = from; r <= to; r += step)
        out.push_back({sheet, r, column});
    return out;
}

std::vector<Cell> reversed(std::vector<Cell> cells)
{
    std::reverse(cells.begin(), cells.end());
    return cells;
}

std::vector<Cell> joined(std::initializer_list<std::vector<Cell>> parts)
{
    std::vector<Cell> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class CellIndexTest : public klv::test::HostTest, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        sheets = {sheet, addSheet()};
    }
    std::shared_ptr<ModelPart> item(const Cell& c) const
    {
        return ModelPart::make(sheets[c.sheet]->Cells(c.row, c.column), "Range");
    }
    std::vector<xl::WorksheetPtr> sheets;
};

}  // namespace

// Cells come and go in any order: every cell present is found as the item given, and no
// other cell (a neighbour in the same rows, the next column, the other sheet) finds one,
// whether its rows hold one cell, a few or all of theirs.
TEST_P(CellIndexTest, FindsExactlyTheCellsPresent)
{
    const std::vector<Cell>& cells = GetParam().cells;
    std::vector<std::shared_ptr<ModelPart>> items;
    for (const Cell& c : cells)
        items.push_back(item(c));
    std::vector<const void*> sheetData;
    for (const auto& s : sheets)
        sheetData.push_back(ModelPart::make(s->Cells(1, 1), "Range")->cellKey().sheet);

    CellIndex index;
    std::set<Cell> present;
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(index.size(), present.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Cell& c = cells[i];
            EXPECT_EQ(index.find(items[i]->cellKey()), present.count(c) ? items[i].get() : nullptr)
                << c.sheet << " R" << c.row << "C" << c.column;
            for (const Cell& n : {Cell{c.sheet, c.row - 1, c.column}, Cell{c.sheet, c.row + 1, c.column},
                                  Cell{c.sheet, c.row, c.column + 1}, Cell{1 - c.sheet, c.row, c.column}})
                if (!present.count(n)) {
                    EXPECT_EQ(index.find(CellKey{sheetData[n.sheet], n.row, n.column}), nullptr)
                        << n.sheet << " R" << n.row << "C" << n.column;
                }
        }
    };

    for (std::size_t i = 0; i < cells.size(); ++i) {
        index.insert(items[i].get());
        present.insert(cells[i]);
    }
    check("all in");
    // Every third cell out, in a scattered order, then the rest of the first half.
    std::vector<std::size_t> order(cells.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = (i * 7919) % order.size();
    if (std::set<std::size_t>(order.begin(), order.end()).size() != order.size())
        std::iota(order.begin(), order.end(), 0);  // 7919 shares a factor with the count
    for (std::size_t k = 0; k < order.size(); ++k)
        if (order[k] % 3 == 0 || k < order.size() / 2) {
            index.erase(items[order[k]].get());
            present.erase(cells[order[k]]);
        }
    check("some out");
    index.erase(item(cells.front()).get());  // another item of a cell present is not in the index
    check("a stranger out");
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (!present.count(cells[i])) {
            index.insert(items[i].get());
            present.insert(cells[i]);
        }
    check("back in");
    for (std::size_t i = 0; i < cells.size(); ++i) {
        index.erase(items[i].get());
        present.erase(cells[i]);
    }
    check("all out");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CellIndexTest,
    ::testing::Values(
        Layout{"DenseColumn", column(0, 2, 1, 300)},
        Layout{"LoneCells", joined({column(0, 1, 1, 20000, 997), column(1, 1, 1, 20000, 997)})},
        Layout{"PairsAcrossPageEdges", {{0, 63, 1}, {0, 64, 1}, {0, 127, 3}, {0, 128, 3}, {0, 191, 3}}},
        Layout{"SameRowsOtherColumnsAndSheets",
               joined({column(0, 1, 1, 70), column(0, 2, 1, 70, 2), column(1, 1, 60, 140)})},
        Layout{"BottomRowFirst", reversed(column(0, 4, 1, 130))},
        Layout{"EdgeOfTheGrid", column(0, 16384, 1048500, 1048576, 3)}),
    [](const auto& info) { return std::string(info.param.name); });
