#include "formula/static_dependencies.h"

#include "formula/test_context.h"

#include <gtest/gtest.h>

namespace xl::formula {
namespace {

using testing::TestContext;

// The plan, made at one cell, gives at every other cell of the sheet what
// interpreting the formula there gives: near the grid's edges (where relative
// references wrap), for whole rows and columns, sheet ranges, other books, and
// references that read nothing.
TEST(StaticDependencies, AgreeWithTheInterpreterAtEveryCell)
{
    TestContext host;
    host.books.push_back({"/other", "Book2.xlsx", {"Data", "More"}});
    const char* formulas[] = {
        "=A2*2+K1",
        "=$A$1+A$1+$A1+XFD1048576",
        "=SUM(A1:C3)+SUM($B2:D$9)",
        "=SUM(B:B)+SUM($3:4)+SUM(C:$E)",
        "=Sheet2!B2+SUM(Sheet2:Sheet3!A1:B2)+Sheet3!$C$3",
        "=Sheet2!A1:Sheet2!C3+SUM(A1:B2:C3)+SUM(B$2:A1)",
        "=SUM(Sheet2!A1:Sheet3!C3)",    // a range across sheets reads nothing
        "=Nowhere!A1+[Book2.xlsx]Data!A1+[Book2.xlsx]More!B2:C3+[Closed.xlsx]S!A1",
        "=SUM(A1:INDEX(B1:B9,2))+OFFSET(C3,1,1)",  // dynamic: its references count one by one
        "=NOW()+A1",
        "=1+2",
    };
    const std::pair<int32_t, int32_t> cells[] = {
        {0, 0}, {1, 1}, {5, 3}, {MaxRows - 1, 0}, {0, MaxColumns - 1}, {MaxRows - 1, MaxColumns - 1}, {MaxRows - 2, 7},
    };
    for (const char* text : formulas) {
        ParseOptions o;
        o.row = 4;
        o.column = 2;
        auto f = parseFormula(text, o).formula;
        ASSERT_TRUE(f) << text;
        const auto plan = StaticDependencies::of(*f, {0, 0, 4, 2}, host);
        ASSERT_TRUE(plan) << text;
        for (auto [row, col] : cells) {
            std::vector<Area> areas;
            plan->areasAt(row, col, areas);
            EXPECT_EQ(areas, dependenciesOf(*f, {0, 0, row, col}, host).areas) << text << " at " << row << "," << col;
        }
    }
}

TEST(StaticDependencies, NoPlanForNamesTablesOrNestedRanges)
{
    TestContext host;
    host.defineName("Rate", "=Sheet1!$A$2");
    for (const char* text : {"=Rate*A1", "=SUM(Sales[Amount])", "=SUM((A1:B2):C3)", "=SUM((A1):B2)"}) {
        auto f = parseFormula(text).formula;
        ASSERT_TRUE(f) << text;
        EXPECT_FALSE(StaticDependencies::of(*f, {0, 0, 0, 0}, host)) << text;
    }
}

}  // namespace
}  // namespace xl::formula
