#include "formula/functions/test_workbook.h"

#include <gtest/gtest.h>

using namespace xl::functions::testing;
using E = xl::formula::ErrorValue;

TEST(LogicalFunctions, BranchesAndJunctions)
{
    TestWorkbook book;
    book.column("A1", {true, 0.0, "TRUE", Value(), E::NA});
    book.column("B1", {10.0, 20.0, 30.0});
    EXPECT_FORMULAS(book,
        {"IF(A1,1,2)", 1.0},
        {"IF(A2,1)", false},
        {"IF(A2,1,)", 0.0},
        {"IF(\"true\",1,2)", 1.0},
        {"IF(\"yes\",1,2)", E::Value},
        {"IF(A4,1,2)", 2.0},
        {"IF(A5,1,2)", E::NA},
        {"IF(TRUE,1,1/0)", 1.0},             // the other branch is not evaluated
        {"SUM(IF(FALSE,A1,B1:B3))", 60.0},   // a branch stays a reference
        {"IFERROR(1/0,\"x\")", "x"},
        {"IFERROR(A4,\"x\")", 0.0},
        {"IFNA(A5,2)", 2.0},
        {"IFNA(1/0,2)", E::Div0},
        {"AND(A1:A4)", false},              // text and empty cells in ranges are skipped
        {"AND(A1,A3:A4)", true},
        {"AND(A3:A4)", E::Value},           // nothing to go on
        {"OR(A2,\"TRUE\")", true},
        {"OR(A2,\"x\")", E::Value},
        {"OR(A1:A5)", E::NA},
        {"NOT(0)", true},
        {"NOT(\"x\")", E::Value},
        {"TRUE()", true},
        {"CHOOSE(2.9,\"a\",\"b\",\"c\")", "b"},
        {"CHOOSE(4,\"a\",\"b\",\"c\")", E::Value},
        {"CHOOSE(0,\"a\")", E::Value},
        {"SUM(CHOOSE(1,B1:B3,A1))", 60.0},
    );
}

// XOR counts the TRUE values of every kind of argument: TRUE when their number is odd.
TEST(LogicalFunctions, Xor)
{
    TestWorkbook book;
    book.column("A1", {true, 0.0, "TRUE", Value(), 2.0, true});
    book.column("B1", {"x", Value()});
    book.set("C1", E::Div0);
    EXPECT_FORMULAS(book,
        {"XOR(TRUE)", true},
        {"XOR(TRUE,TRUE)", false},
        {"XOR(TRUE,FALSE,TRUE,TRUE)", true},
        {"XOR(1)", true},
        {"1+XOR(1)", 2.0},
        {"XOR(0,0)", false},
        {"XOR(A1:A2)", true},
        {"XOR(A1:A6)", true},                // TRUE, 2 and TRUE count; text and the empty cell are skipped
        {"XOR(A1:A6,A5)", false},
        {"XOR({TRUE,FALSE,TRUE})", false},
        {"XOR({1,\"x\"})", true},            // text in an array is skipped too
        {"XOR(\"TRUE\",FALSE)", true},       // a text written in the call is read as a Boolean
        {"XOR(\"x\",TRUE)", E::Value},
        {"XOR(B1:B2)", E::Value},            // no logical value at all
        {"XOR(A3:A4,B1)", E::Value},
        {"XOR(TRUE,,TRUE)", false},          // an argument left empty counts for nothing
        {"XOR(A1:A6,C1)", E::Div0},
        {"XOR(1/0)", E::Div0},
    );
}
