#include "formula/functions/test_workbook.h"

#include <gtest/gtest.h>

using namespace xl::functions::testing;
using E = xl::formula::ErrorValue;

TEST(StatisticalOrder, PercentilesAndQuartiles)
{
    TestWorkbook book;
    book.column("A1", {1.0, "2", true, Value(), 3.0, 4.0, 2.0});  // numbers 1, 3, 4, 2
    book.set("B1", E::NA);
    book.column("D1", {1.0, E::Value});
    EXPECT_FORMULAS(book,
        {"PERCENTILE({1,2,3,4},0.3)", 1.9},
        {"PERCENTILE.INC(A1:A7,0.3)", 1.9},   // text and Booleans in cells skipped
        {"PERCENTILE(A1:A7,0)", 1.0},
        {"PERCENTILE(A1:A7,1)", 4.0},
        {"PERCENTILE(A1:A7,1.1)", E::Num},
        {"PERCENTILE(A1:A7,-0.1)", E::Num},
        {"PERCENTILE(A4,0.5)", E::Num},  // nothing at all
        // Values, but no number among them.
        {"PERCENTILE(A2:A3,0.5)", E::Value},
        {"PERCENTILE({\"a\",\"b\"},0.5)", E::Value},
        {"PERCENTILE.EXC(A2,0.5)", E::Value},
        {"QUARTILE(A2:A4,1)", E::Value},
        {"QUARTILE.EXC({\"a\"},1)", E::Value},
        {"QUARTILE(C1:C9,1)", E::Num},
        {"PERCENTILE(A1:B1,0.5)", E::NA},
        {"PERCENTILE(A1:A7,\"x\")", E::Value},
        // An error for k comes before one among the values.
        {"PERCENTILE(A1:B1,NA())", E::NA},
        {"PERCENTILE(D1:D2,NA())", E::NA},
        {"PERCENTILE.INC(D1:D2,NA())", E::NA},
        {"PERCENTILE.EXC(D1:D2,NA())", E::NA},
        {"QUARTILE(D1:D2,NA())", E::NA},
        {"QUARTILE.INC(D1:D2,NA())", E::NA},
        {"QUARTILE.EXC(D1:D2,NA())", E::NA},
        {"QUARTILE(D1:D2,1)", E::Value},
        {"PERCENTILE.EXC({1,2,3,6,6,6,7,8,9},0.25)", 2.5},
        {"PERCENTILE.EXC({1,2,3,6,6,6,7,8,9},0)", E::Num},
        {"PERCENTILE.EXC({1,2,3,6,6,6,7,8,9},0.01)", E::Num},  // before the first 1/(n+1)
        {"PERCENTILE.EXC({1,2,3,6,6,6,7,8,9},0.9)", 9.0},
        {"QUARTILE({1,2,4,7,8,9,10,12},1)", 3.5},
        {"QUARTILE.INC({6,7,15,36,39,40,41,42,43,47,49},1.9)", 25.5},  // quart truncated
        {"QUARTILE.INC(A1:A7,4)", 4.0},
        {"QUARTILE(A1:A7,5)", E::Num},
        {"QUARTILE.EXC({6,7,15,36,39,40,41,42,43,47,49},1)", 15.0},
        {"QUARTILE.EXC({6,7,15,36,39,40,41,42,43,47,49},3)", 43.0},
        {"QUARTILE.EXC({6,7,15,36,39,40,41,42,43,47,49},0)", E::Num},
        {"QUARTILE.EXC({6,7,15,36,39,40,41,42,43,47,49},4)", E::Num},
        {"MEDIAN({6,7,15,36})", 11.0},
        {"TRIMMEAN({4,5,6,7,2,3,4,5,1,2,3},0.2)", 34.0 / 9},  // 2 of 11 values left out
        {"TRIMMEAN({4,5,6,7,2,3,4,5,1,2,3},0.1)", 42.0 / 11}, // 1.1 rounds down to none
        {"TRIMMEAN(A1:A7,0.5)", 2.5},
        {"TRIMMEAN(A1:A7,1)", E::Num},
        {"TRIMMEAN(A1:A7,-0.1)", E::Num},
    );
}

TEST(StatisticalOrder, PercentRanks)
{
    TestWorkbook book;
    EXPECT_FORMULAS(book,
        {"PERCENTRANK({13,12,11,8,4,3,2,1,1,1},2)", 0.333},
        {"PERCENTRANK.INC({13,12,11,8,4,3,2,1,1,1},4)", 0.555},
        {"PERCENTRANK({13,12,11,8,4,3,2,1,1,1},8)", 0.666},
        {"PERCENTRANK({13,12,11,8,4,3,2,1,1,1},5)", 0.583},  // between 4 and 8
        {"PERCENTRANK({13,12,11,8,4,3,2,1,1,1},5,1)", 0.5},
        {"PERCENTRANK({13,12,11,8,4,3,2,1,1,1},1)", 0.0},
        {"PERCENTRANK({13,12,11,8,4,3,2,1,1,1},13)", 1.0},
        {"PERCENTRANK({13,12,11,8,4,3,2,1,1,1},14)", E::NA},
        {"PERCENTRANK({13,12,11,8,4,3,2,1,1,1},0.5)", E::NA},
        {"PERCENTRANK({1,2},1,0)", E::Num},
        {"PERCENTRANK({5},5)", 1.0},
        {"PERCENTRANK.EXC({1,2,3,6,6,6,7,8,9},7)", 0.7},
        {"PERCENTRANK.EXC({1,2,3,6,6,6,7,8,9},5.43)", 0.381},
        {"PERCENTRANK.EXC({1,2,3,6,6,6,7,8,9},5.43,1)", 0.3},
        {"PERCENTRANK.EXC({1,2,3,6,6,6,7,8,9},10)", E::NA},
    );
}

TEST(StatisticalOrder, FrequenciesInTheBinsOwnOrder)
{
    TestWorkbook book;
    book.column("A1", {79.0, 85.0, 78.0, 85.0, 50.0, 81.0, 95.0, 88.0, 97.0, "x", true});
    book.column("B1", {70.0, 89.0, 79.0});
    EXPECT_FORMULAS(book,
        {"ROWS(FREQUENCY(A1:A11,B1:B3))", 4.0},
        {"INDEX(FREQUENCY(A1:A11,B1:B3),1)", 1.0},   // <= 70
        {"INDEX(FREQUENCY(A1:A11,B1:B3),2)", 4.0},   // 79 < x <= 89
        {"INDEX(FREQUENCY(A1:A11,B1:B3),3)", 2.0},   // 70 < x <= 79
        {"INDEX(FREQUENCY(A1:A11,B1:B3),4)", 2.0},   // above all
        {"INDEX(FREQUENCY(A1:A11,B4),1)", 9.0},      // no bins: one count of every number
        {"INDEX(FREQUENCY({1,2,2,3},{2,2}),1)", 3.0},
        {"FREQUENCY({1,#N/A},{2})", E::NA},
    );
}

TEST(StatisticalOrder, RanksOfTies)
{
    TestWorkbook book;
    book.column("A1", {89.0, 88.0, 92.0, 101.0, 94.0, 97.0, 95.0, 94.0, "94", true});
    EXPECT_FORMULAS(book,
        {"RANK.EQ(94,A1:A10)", 4.0},
        {"RANK.AVG(94,A1:A10)", 4.5},
        {"RANK.AVG(94,A1:A10,1)", 4.5},
        {"RANK.AVG(101,A1:A10)", 1.0},
        {"RANK.AVG(88,A1:A10,1)", 1.0},
        {"RANK.AVG(\"94\",A1:A10)", 4.5},
        {"RANK.AVG(93,A1:A10)", E::NA},
        {"RANK.AVG(94,{94,95})", E::Value},  // a reference only
        {"RANK(95,A1:A10)", 3.0},
    );
}
