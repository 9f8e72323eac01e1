#include "engine/parser/parser_test_support.h"

using namespace klv;
using klv::test::ParserTest;

namespace {

struct Case {
    const char* formula;
    const char* kinds;
};

class Classify : public ParserTest {
protected:
    void SetUp() override
    {
        ParserTest::SetUp();
        book->Names()->Add("Rate", "=Sheet1!$A$1");
        sheet->Names()->Add("Total", "=Sheet1!$B$1");
        other = app->Workbooks()->Add();  // Book2, with a workbook-level name of its own
        other->Names()->Add("Rate2", "=Sheet1!$C$1");
        book->Activate();
    }
    xl::WorkbookPtr other;
};

}  // namespace

TEST_F(Classify, WorkedExamples)
{
    const Case cases[] = {
        {"=SUM(Sheet2!A1:A10)*Rate+IF(B1>0,1,0)",
         "SUM:FUNCTION (:END TOKEN Sheet2:WORKSHEET !:END TOKEN A1:A10:RANGE ):END TOKEN *:END TOKEN "
         "Rate:WORKBOOK NAME +:END TOKEN IF:IF (:END TOKEN B1:RANGE >:END TOKEN 0:CONSTANT ,:END TOKEN "
         "1:CONSTANT ,:END TOKEN 0:CONSTANT ):END TOKEN"},
        {"='C:\\Data\\[Budget.xls]Sheet 1'!B2+[Sales.xls]Q1!C3",
         "C:\\Data\\:PATH NAME [:END TOKEN Budget.xls:WORKBOOK ]:END TOKEN Sheet 1:WORKSHEET !:END TOKEN "
         "B2:RANGE +:END TOKEN [:END TOKEN Sales.xls:WORKBOOK ]:END TOKEN Q1:WORKSHEET !:END TOKEN C3:RANGE"},
        {"=MyServer|Prices!IBM",
         "MyServer:APPLICATION |:PIPE Prices:DOCUMENT !:END TOKEN IBM:LINK"},
        // Error literals are whole constants, never sheet qualifiers.
        {"=IF(ISERROR(A1),#N/A,#REF!)",
         "IF:IF (:END TOKEN ISERROR:FUNCTION (:END TOKEN A1:RANGE ):END TOKEN ,:END TOKEN "
         "#N/A:ERROR CONSTANT ,:END TOKEN #REF!:ERROR CONSTANT ):END TOKEN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kinds(c.formula), c.kinds) << c.formula;
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(Classify, QualifiersNamesConstantsAndCalls)
{
    const Case cases[] = {
        {"=TRUE+True", "TRUE:CONSTANT +:END TOKEN True:POSSIBLE NAME"},
        {"=TRUE()", "TRUE:FUNCTION (:END TOKEN ):END TOKEN"},
        {"=1E+20", "1E+20:CONSTANT"},
        {"=[2004]Sheet1!A1",  // a book in brackets stays a book, also when it reads as a number
         "[:END TOKEN 2004:WORKBOOK ]:END TOKEN Sheet1:WORKSHEET !:END TOKEN A1:RANGE"},
        {"=SUM(Jan:Dec!B5)", "SUM:FUNCTION (:END TOKEN Jan:Dec:WORKSHEET !:END TOKEN B5:RANGE ):END TOKEN"},
        {"=Book2!Rate2", "Book2:WORKSHEET !:END TOKEN Rate2:WORKBOOK NAME"},
        {"=Sheet1!Total", "Sheet1:WORKSHEET !:END TOKEN Total:WORKSHEET NAME"},
        {"='C:\\Data\\Budget.xls'!Rate",
         "C:\\Data:PATH NAME \\:END TOKEN Budget.xls:WORKBOOK !:END TOKEN Rate:POSSIBLE NAME"},
        {"=vlookup(A1,B1:C2,2)",
         "vlookup:VLOOKUP (:END TOKEN A1:RANGE ,:END TOKEN B1:C2:RANGE ,:END TOKEN 2:CONSTANT ):END TOKEN"},
        {"='It''s'!A1", "It''s:WORKSHEET !:END TOKEN A1:RANGE"},
        {"='Jan 04:Dec 04'!A1", "Jan 04:Dec 04:WORKSHEET !:END TOKEN A1:RANGE"},
        {"={1,2;3,4}", "{:END TOKEN 1:CONSTANT ,:END TOKEN 2;3:CONSTANT ,:END TOKEN 4:CONSTANT }:END TOKEN"},
        {"=Nowhere+LOG10(B1)+LOG10",
         "Nowhere:POSSIBLE NAME +:END TOKEN LOG10:FUNCTION (:END TOKEN B1:RANGE ):END TOKEN +:END TOKEN "
         "LOG10:RANGE"},
        {"=$A:$C+3:5", "$A:$C:RANGE +:END TOKEN 3:5:RANGE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kinds(c.formula), c.kinds) << c.formula;
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(Classify, QuotedQualifiersSplitIntoPieces)
{
    const Case cases[] = {
        {"'My Sheet'", "My Sheet:WORKSHEET"},
        {"'[Book 1.xls]Data'", "[:END TOKEN Book 1.xls:WORKBOOK ]:END TOKEN Data:WORKSHEET"},
        {"'C:\\Data\\[Budget.xls]Sheet 1'",
         "C:\\Data\\:PATH NAME [:END TOKEN Budget.xls:WORKBOOK ]:END TOKEN Sheet 1:WORKSHEET"},
        {"'C:\\Data\\Budget.xls'", "C:\\Data:PATH NAME \\:END TOKEN Budget.xls:WORKBOOK"},
        {"'/srv/models/[Plan.xlsx]Q1'", "/srv/models/:PATH NAME [:END TOKEN Plan.xlsx:WORKBOOK ]:END TOKEN Q1:WORKSHEET"},
        {"'[Book.xlsx]'", "[:END TOKEN Book.xlsx:WORKBOOK ]:END TOKEN"},
    };
    for (const auto& c : cases) {
        std::string s;
        for (const auto& t : ParserImpl::split_quoted_path_name(c.formula))
            s += (s.empty() ? "" : " ") + t.text + ":" + t.kind;
        EXPECT_EQ(s, c.kinds) << c.formula;
    }
}

TEST_F(Classify, RangeTestAsksWhereTheFormulaStands)
{
    impl().bind(rangePart("A1"));
    EXPECT_TRUE(impl().is_range("A1:B2"));
    EXPECT_TRUE(impl().is_range("Sheet2!B1:C5"));        // another sheet
    EXPECT_TRUE(impl().is_range("'[Book2]Sheet1'!A1"));  // another open book
    EXPECT_TRUE(impl().is_range("Rate"));
    EXPECT_FALSE(impl().is_range("{1,2,3}"));
    EXPECT_FALSE(impl().is_range("Nowhere"));
    EXPECT_FALSE(impl().is_range("'[Closed.xlsx]Sheet1'!A1"));
    EXPECT_TRUE(trap.reports.empty());
}
