#include "formula/functions/test_workbook.h"

#include <gtest/gtest.h>

using namespace xl::functions::testing;
using E = xl::formula::ErrorValue;

TEST(MathArrays, SumsOfSquaresAndSeries)
{
    TestWorkbook book;
    book.column("A1", {2.0, 3.0, true, "4", Value(), 5.0});
    book.column("B1", {6.0, 5.0, 1.0, 1.0, 1.0, 4.0});
    book.set("C1", E::Div0);
    EXPECT_FORMULAS(book,
        {"SUMSQ(3,4)", 25.0},
        {"SUMSQ(A1:A6)", 38.0},  // numbers only from the range
        {"SUMSQ(A1:A6,TRUE,\"2\")", 43.0},
        {"SUMSQ(C1)", E::Div0},
        {"SUMX2MY2({2,3,9,1,8,7,5},{6,5,11,7,5,4,4})", -55.0},
        {"SUMX2PY2({2,3,9,1,8,7,5},{6,5,11,7,5,4,4})", 521.0},
        {"SUMXMY2({2,3,9,1,8,7,5},{6,5,11,7,5,4,4})", 79.0},
        {"SUMX2MY2(A1:A6,B1:B6)", -39.0},  // pairs with a value that is no number are left out
        {"SUMXMY2(A1:A6,B1:B5)", E::NA},
        {"SUMXMY2(A1:A2,{6,5})", 20.0},  // as many values, of another shape
        {"SUMXMY2(A1:A2,C1:C2)", E::Div0},
        {"SERIESSUM(0.785398163,0,2,{1,-0.5,0.041666667,-0.001388889})", 0.707103215},
        {"SERIESSUM(2,1,1,B1:B2)", 32.0},
        {"SERIESSUM(2,1,1,A1:A3)", E::Value},
        {"SERIESSUM(0,0,1,{1,2})", E::Num},
    );
}

TEST(MathArrays, Matrices)
{
    TestWorkbook book;
    book.column("A1", {1.0, 7.0});
    book.column("B1", {3.0, Value()});
    book.column("D1", {E::NA, E::NA, E::NA});
    book.column("E1", {E::Div0, E::Div0, E::Div0});
    book.column("F1", {1.0, 2.0, E::Name, E::Name});
    book.column("G1", {"a", 1.0});
    book.column("H1", {E::NA, 1.0});
    EXPECT_FORMULAS(book,
        {"MDETERM({1,3,8,5;1,3,6,1;1,1,1,0;7,3,10,2})", 88.0},
        {"MDETERM({3,6,1;1,1,0;3,10,2})", 1.0},
        {"MDETERM({3,6;1,1})", -3.0},
        {"MDETERM({1,2;2,4})", 0.0},
        {"MDETERM({1,3,8,5;1,3,6,1})", E::Value},
        {"MDETERM(A1:B2)", E::Value},  // an empty cell
        {"INDEX(MINVERSE({4,-1;2,0}),1,1)", 0.0},
        {"INDEX(MINVERSE({4,-1;2,0}),1,2)", 0.5},
        {"INDEX(MINVERSE({4,-1;2,0}),2,1)", -1.0},
        {"INDEX(MINVERSE({4,-1;2,0}),2,2)", 2.0},
        {"MINVERSE({1,2;2,4})", E::Num},
        {"MINVERSE({1,2})", E::Value},
        {"INDEX(MMULT({1,3;7,2},{2,0;0,2}),2,1)", 14.0},
        {"SUM(MMULT({1,3;7,2},{2,0;0,2}))", 26.0},
        {"MMULT({1,2,3},{1;2;3})", 14.0},
        {"MMULT({1,2},{1,2})", E::Value},
        {"MMULT(A:A,1:1)", E::Value},  // a product of whole columns and rows is refused, not worked out
        // Shapes refused before the cells are read (a square of 16384 columns would be
        // 268 million values).
        {"MDETERM(A1:XFD16384)", E::Value},
        {"MDETERM(#REF!)", E::Ref},  // an error given for the matrix is itself
        {"MINVERSE(A1:B1 A2:B2)", E::Null},
        {"MMULT({1,2},NA())", E::NA},
        {"MINVERSE(A:B)", E::Value},
        {"MMULT(A:B,A:A)", E::Value},
        {"MMULT({1,\"a\"},{1;2})", E::Value},
        // An error in a matrix: the first, row by row.
        {"MDETERM(D1:E2)", E::NA},
        {"MDETERM(E1:F2)", E::Div0},
        {"MMULT(D3:E3,F3:F4)", E::NA},
        {"MMULT({1,2},F3:F4)", E::Name},
        {"MDETERM(G1:H2)", E::Value},  // a text before the error
        {"SUM(MUNIT(3))", 3.0},
        {"INDEX(MUNIT(2),1,2)", 0.0},
        {"MUNIT(0)", E::Value},
    );
}
