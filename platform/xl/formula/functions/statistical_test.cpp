#include "formula/functions/test_workbook.h"

#include <gtest/gtest.h>

using namespace xl::functions::testing;
using E = xl::formula::ErrorValue;

class StatisticalFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        book.column("A1", {1.0, "2", true, Value(), 5.0, "", 3.0});
        book.column("B1", {"x", "X", "y", 1.0, "1", Value(), E::NA});
        book.set("D1", E::Div0);
    }
    TestWorkbook book;
};

TEST_F(StatisticalFunctions, CountsAndAverages)
{
    EXPECT_FORMULAS(book,
        {"COUNT(A1:A7)", 3.0},
        {"COUNT(A1:A7,\"4\",TRUE,\"x\",D1)", 5.0},  // direct text numbers and Booleans count, errors don't
        {"COUNT({1,\"2\",TRUE})", 1.0},
        {"COUNTA(A1:A7)", 6.0},                     // empty text counts, the empty cell does not
        {"COUNTA(1,\"\",D1)", 3.0},
        {"COUNTBLANK(A1:A7)", 2.0},
        {"AVERAGE(A1:A7)", 3.0},
        {"AVERAGE(A4)", E::Div0},
        {"AVERAGE(A1:A7,D1)", E::Div0},
        {"AVERAGE(1,\"3\",TRUE)", 5.0 / 3},
        {"MIN(A1:A7)", 1.0},
        {"MAX(A1:A7,\"9\")", 9.0},
        {"MAX(A4,A6)", 0.0},
        {"MEDIAN(A1:A7)", 3.0},
        {"MEDIAN(1,2,3,10)", 2.5},
        {"STDEV(2,4,4,4,5,5,7,9)", 2.13808993529939},
        {"STDEV(1)", E::Div0},
    );
}

TEST_F(StatisticalFunctions, OrderStatisticsAndRank)
{
    EXPECT_FORMULAS(book,
        {"LARGE(A1:A7,1)", 5.0},
        {"LARGE(A1:A7,3)", 1.0},
        {"SMALL(A1:A7,2)", 3.0},
        {"SMALL({4,1,3},1.2)", 3.0},  // k rounds up
        {"LARGE(A1:A7,4)", E::Num},
        {"LARGE(A1:A7,0)", E::Num},
        {"RANK(3,A1:A7)", 2.0},
        {"RANK(3,A1:A7,1)", 2.0},
        {"RANK(5,A1:A7,1)", 3.0},
        {"RANK(4,A1:A7)", E::NA},
    );
}

TEST_F(StatisticalFunctions, ConditionalCounts)
{
    EXPECT_FORMULAS(book,
        {"COUNTIF(B1:B7,\"x\")", 2.0},   // no regard to case
        {"COUNTIF(B1:B7,1)", 2.0},       // the number and the number typed as text
        {"COUNTIF(B1:B7,\">0\")", 1.0},
        {"COUNTIF(B1:B7,\"<>x\")", 5.0}, // the empty cell and the error too
        {"COUNTIF(B1:B7,\"#N/A\")", 1.0},
        {"COUNTIF(B1:B7,\"*\")", 4.0},
        {"COUNTIF(B1:B7,\"\")", 1.0},
        {"COUNTIF(A1:A7,\"\")", 2.0},
        {"COUNTIF(A1:A7,\"=\")", 1.0},
        {"COUNTIF(B:B,\"\")", 1048576.0 - 6},
        {"COUNTIF(A1:A7,TRUE)", 1.0},
        {"COUNTIF(A1:A7,\"true\")", 1.0},
        {"COUNTIFS(A1:A7,\">0\",B1:B7,\"<>x\")", 2.0},
        {"COUNTIFS(A1:A7,\">0\",B1:B6,\"<>x\")", E::Value},
        {"AVERAGEIF(A1:A7,\">1\")", 4.0},
        {"AVERAGEIF(B1:B7,\"x\",A1:A7)", 1.0},
        {"AVERAGEIF(A1:A7,\">100\")", E::Div0},
    );
}
