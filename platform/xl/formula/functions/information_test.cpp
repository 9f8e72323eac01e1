#include "formula/functions/test_workbook.h"

#include <gtest/gtest.h>

using namespace xl::functions::testing;
using E = xl::formula::ErrorValue;

TEST(InformationFunctions, KindsOfValues)
{
    TestWorkbook book;
    book.column("A1", {1.0, "1", true, Value(), "", E::NA, E::Div0});
    EXPECT_FORMULAS(book,
        {"ISNUMBER(A1)", true},
        {"ISNUMBER(A2)", false},  // a number typed as text is text
        {"ISTEXT(A2)", true},
        {"ISLOGICAL(A3)", true},
        {"ISBLANK(A4)", true},
        {"ISBLANK(A5)", false},   // empty text is not blank
        {"ISERROR(A6)", true},
        {"ISERR(A6)", false},
        {"ISERR(A7)", true},
        {"ISNA(A6)", true},
        {"ISREF(A1)", true},
        {"ISREF(1)", false},
        {"ISREF(OFFSET(A1,1,1))", true},
        {"NA()", E::NA},
        {"N(A1)", 1.0},
        {"N(A2)", 0.0},
        {"N(A3)", 1.0},
        {"N(A7)", E::Div0},
        {"T(A2)", "1"},
        {"T(A1)", ""},
    );
}
