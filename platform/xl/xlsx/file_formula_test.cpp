#include "xlsx/file_formula.h"

#include <gtest/gtest.h>

namespace xl::xlsx {
namespace {

TEST(FileFormula, MovesRelativePartsOfSharedFormulas)
{
    struct Case {
        const char* master;
        int32_t dRow, dCol;
        const char* moved;
    } cases[] = {
        {"A1+1", 2, 0, "A3+1"},
        {"$A1+A$1+$A$1", 1, 1, "$A2+B$1+$A$1"},
        {"SUM(B2:B5)*Inputs!C1", 3, 1, "SUM(C5:C8)*Inputs!D4"},
        {"'My Sheet'!A1&\"A1\"", 1, 0, "'My Sheet'!A2&\"A1\""},  // strings stay
        {"SUM(A:A)+SUM(1:2)", 1, 1, "SUM(B:B)+SUM(2:3)"},
        {"LOG10(A1)+ATAN2(B1,C1)", 1, 0, "LOG10(A2)+ATAN2(B2,C2)"},  // function names are no references
        {"Table1[Col A]+A1", 1, 0, "Table1[Col A]+A2"},
        {"A1-1", -1, 0, "#REF!-1"},  // moved off the grid
        {"{1,2;3,4}+A1", 0, 1, "{1,2;3,4}+B1"},
        {"TAX2023*2", 1, 0, "TAX2024*2"},  // three letters and digits: a cell
        {"Rate*2", 5, 5, "Rate*2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(moveFormula(c.master, c.dRow, c.dCol), c.moved) << c.master;
}

TEST(FileFormula, ExternalIndexesBecomePathsAndBack)
{
    const std::vector<LinkedBookName> books = {{"/data/linked", "Price Book.xlsx"}, {"/data", "Rates.xlsx"}};
    struct Case {
        const char* file;
        const char* program;
    } cases[] = {
        {"VLOOKUP(A1,[1]Prices!$A$2:$B$4,2,0)", "VLOOKUP(A1,'/data/linked/[Price Book.xlsx]Prices'!$A$2:$B$4,2,0)"},
        {"'[2]My Rates'!B3*2", "'/data/[Rates.xlsx]My Rates'!B3*2"},
        {"[2]!TaxRate+1", "'/data/Rates.xlsx'!TaxRate+1"},
        {"_xlfn.XLOOKUP(A1,B:B,C:C)", "XLOOKUP(A1,B:B,C:C)"},
        {"_xlfn.XOR(A1,_xlfn.CEILING.MATH(B1))+_xlfn.BASE(7,2)", "XOR(A1,CEILING.MATH(B1))+BASE(7,2)"},
        {"NETWORKDAYS.INTL(A1,B1)-ISO.CEILING(B1)", "NETWORKDAYS.INTL(A1,B1)-ISO.CEILING(B1)"},
        {"VDB(A1,0,5,0,1)+ACCRINT(A1,B1,C1,0.1,,2)+AMORDEGRC(9,A1,B1,0,1,0.1)-ODDFYIELD(A1,B1,C1,D1,0.1,99,100,2)",
         "VDB(A1,0,5,0,1)+ACCRINT(A1,B1,C1,0.1,,2)+AMORDEGRC(9,A1,B1,0,1,0.1)-ODDFYIELD(A1,B1,C1,D1,0.1,99,100,2)"},
        {"_xlfn._xlws.FILTER(A1:A3,B1:B3)", "FILTER(A1:A3,B1:B3)"},
        {"_xlfn.IFS(B1,1,TRUE,2)", "IFS(B1,1,TRUE,2)"},
        {"_xlfn.LET(_xlpm.x,A1,_xlpm.rate,Tax,_xlpm.x*_xlpm.rate)", "LET(x,A1,rate,Tax,x*rate)"},
        {"_xlfn.LET(_xlpm.x,Table1[[#Data],[A]],SUM(_xlpm.x))+_xlfn.LET(_xlpm.y,1,_xlpm.y)",
         "LET(x,Table1[[#Data],[A]],SUM(x))+LET(y,1,y)"},
        {"_xlfn.LET(_xlpm.x,(A1,B1),_xlfn.SWITCH(_xlpm.x,1,Total,2))", "LET(x,(A1,B1),SWITCH(x,1,Total,2))"},
        // A LET name counts only inside its call, after it is declared.
        {"_xlfn.LET(_xlpm.rate,Rate,_xlpm.rate*2)+Rate", "LET(rate,Rate,rate*2)+Rate"},
        {"_xlfn.LET(_xlpm.x,1,_xlfn.LET(_xlpm.y,_xlpm.x,_xlpm.x+_xlpm.y))", "LET(x,1,LET(y,x,x+y))"},
        {"_xlfn.LET(_xlpm.x,x A1,_xlpm.x)", "LET(x,x A1,x)"},
        {"\"[1]Prices!A1\"", "\"[1]Prices!A1\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileToProgram(c.file, books), c.program) << c.file;
        std::vector<LinkedBookName> again = books;
        EXPECT_EQ(programToFile(c.program, again, {}), c.file) << c.program;
        EXPECT_EQ(again.size(), books.size());
    }
    // "[0]" is the book itself.
    EXPECT_EQ(fileToProgram("[0]!Rate+[0]Sheet1!A1", books), "Rate+Sheet1!A1");
    // A book named without a folder is an open book: its folder comes from the host.
    std::vector<LinkedBookName> found;
    EXPECT_EQ(programToFile("[Other.xlsx]Sheet1!A1", found, [](std::string_view) { return std::string("/x"); }),
              "[1]Sheet1!A1");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].folder, "/x");
}

TEST(FileFormula, QuotesQualifiersOnlyWhereNeeded)
{
    EXPECT_EQ(quoteQualifier("Sheet1"), "Sheet1");
    EXPECT_EQ(quoteQualifier("My Sheet"), "'My Sheet'");
    EXPECT_EQ(quoteQualifier("Bob's"), "'Bob''s'");
    EXPECT_EQ(quoteQualifier("A1"), "'A1'");
    EXPECT_EQ(quoteQualifier("2024"), "'2024'");
    EXPECT_EQ(quoteQualifier("R1C1"), "'R1C1'");
    EXPECT_EQ(quoteQualifier("Sheet1:Sheet3"), "Sheet1:Sheet3");
}

}  // namespace
}  // namespace xl::xlsx
