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
        {"OR(A2,\"TRUE\")", true},           // text given directly that names a logical value
        {"OR(\"false\",0)", false},
        {"AND(\"TRUE\",1)", true},
        {"AND(\"True\",\"FALSE\")", false},
        {"AND(\"TRUE\",\"x\")", E::Value},    // any other text is #VALUE!
        {"AND(\"1\")", E::Value},
        {"AND(TRUE,\"0\")", true},           // a number written as text counts for nothing
        {"OR(FALSE,\"1\")", false},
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
        {"XOR(\"TRUE\",FALSE)", E::Value},   // a text written in the call is no logical value
        {"XOR(\"x\",TRUE)", E::Value},
        {"XOR(B1:B2)", E::Value},            // no logical value at all
        {"XOR(A3:A4,B1)", E::Value},
        {"XOR(TRUE,,TRUE)", false},          // an argument left empty counts for nothing
        {"XOR(A1:A6,C1)", E::Div0},
        {"XOR(1/0)", E::Div0},
    );
}

TEST(LogicalFunctions, IfsAndSwitch)
{
    TestWorkbook book;
    book.column("A1", {5.0, "b", Value(), true, E::Div0});
    book.column("B1", {10.0, 20.0, 30.0});
    EXPECT_FORMULAS(book,
        {"IFS(A1>3,\"big\",A1>0,\"small\")", "big"},
        {"IFS(A1>9,\"big\",A1>0,\"small\")", "small"},
        {"IFS(A1>9,\"big\")", E::NA},
        {"IFS(FALSE,1/0,TRUE,2)", 2.0},          // only the chosen value is evaluated
        {"IFS(TRUE,1,1/0,2)", 1.0},
        {"IFS(A5,1,TRUE,2)", E::Div0},
        {"IFS(\"x\",1)", E::Value},
        {"IFS(\"TRUE\",1)", 1.0},
        {"IFS(2,\"n\")", "n"},                   // a non-zero number is true
        {"IFS(A3,1,TRUE,A3)", 0.0},             // an empty cell is false; an empty result reads 0
        {"IFS(TRUE,1,FALSE)", E::Value},
        {"SUM(IFS(FALSE,A1,TRUE,B1:B3))", 60.0},
        {"SWITCH(A1,1,\"one\",5,\"five\")", "five"},
        {"SWITCH(A1,1,\"one\",\"none\")", "none"},
        {"SWITCH(A1,1,\"one\")", E::NA},
        {"SWITCH(A2,\"B\",2,3)", 2.0},          // texts without regard to case
        {"SWITCH(\"5\",5,\"n\",\"t\")", "t"},     // no coercion: a text is no number
        {"SWITCH(A3,0,\"zero\")", "zero"},      // an empty cell equals 0, as with "="
        {"SWITCH(A4,TRUE,1,0)", 1.0},
        {"SWITCH(A5,1,2)", E::Div0},
        {"SWITCH(1,1/0,2)", E::Div0},
        {"SWITCH(2,1,1/0,2,\"b\")", "b"},
        {"SWITCH(1,1,2,1,3)", 2.0},             // the first match
        {"SUM(SWITCH(1,1,B1:B3))", 60.0},
    );
    const Value each = book.eval("IFS(B1:B3>15,\"hi\",TRUE,\"lo\")", "Z100", EvalMode::Array);
    ASSERT_TRUE(each.isArray());
    EXPECT_EQ(each.array().at(0, 0), Value("lo"));
    EXPECT_EQ(each.array().at(2, 0), Value("hi"));
}

TEST(LogicalFunctions, LetNamesItsValues)
{
    TestWorkbook book;
    book.column("A1", {1.0, 2.0, 3.0});
    book.defineName("x", "100");
    EXPECT_FORMULAS(book,
        {"LET(x,2,x*x)", 4.0},
        {"LET(x,2,y,x+1,x*y)", 6.0},
        {"LET(r,A1:A3,SUM(r))", 6.0},           // a reference stays one
        {"LET(r,A1:A3,ROWS(r))", 3.0},
        {"LET(X,5,x)", 5.0},                    // names without regard to case
        {"x", 100.0},                           // outside LET the defined name
        {"LET(x,1,x)+x", 101.0},
        {"LET(x,1,LET(x,2,x)+x)", 3.0},         // an inner LET hides the outer name
        {"LET(x,1/0,1)", 1.0},
        {"LET(x,1/0,x+1)", E::Div0},
        {"LET(x,{1,2,3},SUM(x*2))", 12.0},
        {"LET(x,1,y)", E::Name},
        {"LET(1,2,3)", E::Value},
        {"LET(x,1,y,2)", E::Value},
        {"LET(x,TRUE,IF(x,\"t\",\"f\"))", "t"},
    );
}

// AND, OR and XOR: text given directly is #VALUE!, but for "TRUE" and "FALSE" in AND
// and OR; text in cells and arrays is skipped; an error argument wins wherever it stands.
TEST(LogicalFunctions, JunctionArgumentRules)
{
    TestWorkbook book;
    book.column("A1", {"TRUE", "x", Value(), 1.0, E::Ref});
    EXPECT_FORMULAS(book,
        {"AND(\"TRUE\",1)", true},
        {"AND(\"x\",1)", E::Value},
        {"AND(1,\"x\")", E::Value},
        {"OR(\"FALSE\")", false},
        {"OR(\"FAL\"&\"SE\",1)", true},         // computed text too
        {"XOR(\"TRUE\")", E::Value},
        {"OR(\"x\"&\"\",TRUE)", E::Value},          // computed text too
        {"AND(A1&\"\"=\"TRUE\",1)", true},
        {"OR(\"\")", E::Value},
        {"OR(A1)", E::Value},                    // text in a cell is skipped: nothing left
        {"OR(A1,A4)", true},
        {"AND(A1:A4)", true},
        {"AND(FALSE,1/0)", E::Div0},
        {"OR(TRUE,1/0)", E::Div0},
        {"OR(1/0,TRUE)", E::Div0},
        {"AND(TRUE,A5)", E::Ref},
        {"OR(TRUE,A1:A5)", E::Ref},
        {"XOR(NA(),TRUE)", E::NA},
        {"AND({TRUE,\"x\",1})", true},
    );
}
