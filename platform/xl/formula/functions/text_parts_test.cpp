#include "formula/functions/test_workbook.h"

#include <gtest/gtest.h>

using namespace xl::functions::testing;
using E = xl::formula::ErrorValue;

TEST(TextParts, TextBeforeAndAfter)
{
    TestWorkbook book;
    book.set("A1", "Little Red Riding Hood's red hood");
    book.set("A2", "Marcus Aurelius");
    book.column("B1", {",", ";"});
    book.set("A3", "a,b;c");
    book.set("A4", "Grüße, Welt");
    EXPECT_FORMULAS(book,
        {"TEXTBEFORE(A1,\"Red\")", "Little "},
        {"TEXTBEFORE(A1,\"red\")", "Little Red Riding Hood's "},
        {"TEXTBEFORE(A1,\"red\",1,1)", "Little "},  // ignoring case
        {"TEXTBEFORE(A1,\"red\",2,1)", "Little Red Riding Hood's "},
        {"TEXTBEFORE(A1,\"red\",-1,1)", "Little Red Riding Hood's "},
        {"TEXTBEFORE(A1,\"red\",-2,1)", "Little "},
        {"TEXTBEFORE(A1,\"basket\")", E::NA},
        {"TEXTBEFORE(A1,\"basket\",,,,\"none\")", "none"},
        {"TEXTBEFORE(A1,\"red\",3,1)", E::NA},
        {"TEXTBEFORE(A1,\"red\",3,1,1)", "Little Red Riding Hood's red hood"},  // the end counts as one
        {"TEXTBEFORE(A1,\"red\",4,1,1)", E::NA},
        {"TEXTBEFORE(A1,\"red\",-3,1,1)", ""},
        {"TEXTBEFORE(A2,\" \")", "Marcus"},
        {"TEXTBEFORE(A3,B1:B2,2)", "a,b"},  // any of several delimiters
        {"TEXTBEFORE(A3,{\";\",\",\"},-1)", "a,b"},
        {"TEXTBEFORE(A3,\"\")", ""},  // an empty delimiter is found at once
        {"TEXTBEFORE(A3,\"\",-1)", "a,b;c"},
        {"TEXTBEFORE(A4,\"ÜSSE\",1,1)", E::NA},
        {"TEXTBEFORE(A4,\"ÜßE\",1,1)", "Gr"},
        {"TEXTBEFORE(A4,\",\")", "Grüße"},
        {"TEXTBEFORE(A1,\"red\",0)", E::Value},
        {"TEXTBEFORE(\"ab\",\"b\",3)", E::Value},  // beyond the text's length
        {"TEXTBEFORE(A1,\"red\",1,2)", E::Value},
        {"TEXTBEFORE(1/0,\"a\")", E::Div0},
        {"TEXTBEFORE(A1,NA())", E::NA},
        {"TEXTBEFORE(12345,3)", "12"},
        {"TEXTAFTER(A1,\"Red\")", " Riding Hood's red hood"},
        {"TEXTAFTER(A1,\"basket\")", E::NA},
        {"TEXTAFTER(A1,\"red\",2,1)", " hood"},
        {"TEXTAFTER(A1,\"red\",-2,1)", " Riding Hood's red hood"},
        {"TEXTAFTER(A1,\"red\",3,1,1)", ""},
        {"TEXTAFTER(A1,\"red\",-3,1,1)", "Little Red Riding Hood's red hood"},
        {"TEXTAFTER(A2,\" \")", "Aurelius"},
        {"TEXTAFTER(A3,B1:B2,2)", "c"},
        {"TEXTAFTER(A3,\"\")", "a,b;c"},
        {"TEXTAFTER(A3,\"\",-1)", ""},
        {"TEXTAFTER(A4,\"ÜßE\",1,1)", ", Welt"},
        {"TEXTAFTER(\"x\",\"y\",,,,42)", 42.0},
    );
}

TEST(TextParts, ValueAndArrayToText)
{
    TestWorkbook book;
    book.column("A1", {true, 1234.01234, "Hello"});
    book.column("B1", {E::Value, "Seattle", 1123.0});
    book.set("C1", "say \"hi\"");
    EXPECT_FORMULAS(book,
        {"VALUETOTEXT(A1)", "TRUE"},
        {"VALUETOTEXT(A2)", "1234.01234"},
        {"VALUETOTEXT(A3)", "Hello"},
        {"VALUETOTEXT(A3,1)", "\"Hello\""},
        {"VALUETOTEXT(B1)", "#VALUE!"},
        {"VALUETOTEXT(B1,1)", "#VALUE!"},
        {"VALUETOTEXT(A2,1)", "1234.01234"},
        {"VALUETOTEXT(C1,1)", "\"say \"\"hi\"\"\""},
        {"VALUETOTEXT(D9)", ""},
        {"VALUETOTEXT(A3,2)", E::Value},
        {"VALUETOTEXT(A3,\"x\")", E::Value},
        {"ARRAYTOTEXT(A1:B3)", "TRUE, #VALUE!, 1234.01234, Seattle, Hello, 1123"},
        {"ARRAYTOTEXT(A1:B3,1)", "{TRUE,#VALUE!;1234.01234,\"Seattle\";\"Hello\",1123}"},
        {"ARRAYTOTEXT({1,2;3,4},1)", "{1,2;3,4}"},
        {"ARRAYTOTEXT({\"a\";\"b\"})", "a, b"},
        {"ARRAYTOTEXT(5)", "5"},
        {"ARRAYTOTEXT(A1:B3,-1)", E::Value},
        {"ARRAYTOTEXT((A1,B1))", E::Value},  // several areas
    );
}
