#include "engine/parser/parser_test_support.h"

#include <automation/error.h>

using namespace klv;
using automation::Variant;
using klv::test::labels;
using klv::test::ParserTest;

// ---- The parse and its flags ------------------------------------------------------------------

TEST_F(ParserTest, AConstantCellIsNotWalked)
{
    set("A1", 5.0);
    auto part = rangePart("A1");
    parser->Parse(part);
    EXPECT_TRUE(part->IsConstant());
    EXPECT_TRUE(part->CheckedForPrecedents());
    EXPECT_EQ(part->DirectPrecedents(), nullptr);
    EXPECT_EQ(part->AllPrecedents(), nullptr);
}

TEST_F(ParserTest, AnUnresolvedItemIsNotParsed)
{
    auto part = klv::test::unresolvedPart("/x", "Closed.xlsx", "Sheet1", "A1");
    part->setIsConstant(false);
    parser->Parse(part);
    EXPECT_TRUE(part->CheckedForPrecedents());
    EXPECT_FALSE(part->IsConstant());
    EXPECT_EQ(part->DirectPrecedents(), nullptr);
}

TEST_F(ParserTest, AFormulaWithoutReferencesHasAnEmptyList)
{
    auto part = parsed("=NOW()+1");
    ASSERT_NE(part->DirectPrecedents(), nullptr);
    EXPECT_EQ(part->DirectPrecedents()->Count(), 0);
    EXPECT_FALSE(part->IsConstant());  // a formula is never an input
    EXPECT_TRUE(part->CheckedForPrecedents());
    EXPECT_FALSE(part->IntelligentDrillingUsed());
}

TEST_F(ParserTest, ReferencesBecomeOnePartPerCell)
{
    addSheet();  // new sheets go before the active one: the tabs read Sheet3, Sheet2, Sheet1
    struct Case {
        const char* formula;
        const char* precedents;
    } cases[] = {
        {"=A1+A1", "Sheet1!A1"},
        {"=SUM(A1:B2)", "Sheet1!A1 Sheet1!B1 Sheet1!A2 Sheet1!B2"},
        {"=Sheet2!A1+B1", "Sheet2!A1 Sheet1!B1"},  // a qualifier serves the next reference only
        {"=SUM(Sheet3:Sheet1!C1)", "Sheet3!C1 Sheet2!C1 Sheet1!C1"},
        {"=SUM('Sheet2:Sheet1'!C1)", "Sheet2!C1 Sheet1!C1"},
        {"=SUM(Sheet1:Sheet3!C1)", "Sheet3!C1 Sheet2!C1 Sheet1!C1"},  // written in reverse: the same span
        {"=NoSuchSheet!A1+D4", "Sheet1!D4"},
        {"=$A$1+A1", "Sheet1!A1"},
        {"=A1 + Sheet2!B1 + 'Sheet2'!C1 * SUM( D1 )", "Sheet1!A1 Sheet2!B1 Sheet2!C1 Sheet1!D1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(precedents(c.formula), c.precedents) << c.formula;
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(ParserTest, ConstantsInTheFormulaAreFlagged)
{
    struct Case {
        const char* formula;
        int32_t flag;
    } cases[] = {
        {"=A1*0", klvFormulaContainsConstZeroOrOne},
        {"=A1*2", klvFormulaContainsConstant},
        {"=A1+1&\"x\"", klvFormulaContainsConstant},
        {"=\"x\"&1", klvFormulaContainsConstant},
        {"=TRUE", klvNoConstantInFormula},
        {"=-1*A1", klvFormulaContainsConstZeroOrOne},
        {"=A1", klvNoConstantInFormula},
        {"=A1*1E+20", klvFormulaContainsConstant},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(c.formula)->FormulaContainsConstant(), c.flag) << c.formula;
}

TEST_F(ParserTest, ErrorValuesAndMisspeltNamesMarkTheItem)
{
    EXPECT_TRUE(parsed("=IF(A1,#N/A,B1)")->HasError());
    auto part = parsed("=Nowhere+A2");
    EXPECT_TRUE(part->HasError());
    EXPECT_EQ(labels(part->DirectPrecedents(), book->Name()), "Sheet1!A2");
}

TEST_F(ParserTest, DefinedNamesBecomeNameParts)
{
    book->Names()->Add("Rate", "=Sheet1!$A$1");
    sheet2->Names()->Add("Local", "=Sheet2!$B$1");
    auto part = parsed("=Rate*Sheet2!Local");
    auto list = part->DirectPrecedents();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Item(1)->ObjectType(), "Name");
    EXPECT_EQ(list->Item(1)->AddressShort(), "Rate");
    EXPECT_EQ(list->Item(2)->ObjectType(), "Name");
    EXPECT_EQ(list->Item(2)->WorkSheetName(), "Sheet2");
    EXPECT_FALSE(list->Item(2)->IsUnknown());
    EXPECT_TRUE(trap.reports.empty());
}

// A name whose text the host could not read keeps it as the file wrote it: the drill
// reads what it can of that text, and the name holds an error.
TEST_F(ParserTest, NamesTheHostCannotReadAreDrilledByTheirText)
{
    auto wb = app->Workbooks()->addEmpty("Kept.xlsx", "");
    const struct {
        const char* name;
        const char* text;  // as the file wrote it
        const char* precedents;
        ModelPart::ParseNote note;
    } cases[] = {
        {"Called", "_xlfn.LAMBDA(_xlpm.x,_xlpm.x+1)(2)", "", ModelPart::ParseNote::RefersToMissing},
        {"Spaced", "Table1[ [#This Row], [Price] ]", "", ModelPart::ParseNote::None},
        {"Beside", "Sheet1!$A$1+_xlfn.LAMBDA(_xlpm.x,_xlpm.x+1)(2)", "Sheet1!A1", ModelPart::ParseNote::RefersToMissing},
    };
    {
        auto ld = wb->loader();
        ld.addWorksheet("Sheet1");
        for (const auto& c : cases)
            ld.addName(c.name, c.text);
        ld.finish();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = ModelPart::make(wb->Names()->Item(c.name), "Name");
        parser->Parse(part);
        EXPECT_TRUE(part->HasError());
        EXPECT_EQ(labels(part->DirectPrecedents(), wb->Name()), c.precedents);
        EXPECT_EQ(part->parseNote(), c.note);
    }
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(ParserTest, NamePartsTakeTheDrilledCellAsParentRange)
{
    book->Names()->Add("Rate", "=Sheet1!$A$1");
    auto top = rangePart("Z100");
    cell("Z100")->setFormula("=Rate");
    parser->AddParentRange(top);
    parser->Parse(top);
    parser->RemoveParentRange();
    ASSERT_EQ(top->DirectPrecedents()->Count(), 1);
    EXPECT_EQ(top->DirectPrecedents()->Item(1)->ObjectType(), "Name");
    // A pop too many is the drill engine's fault: reported, not a crash.
    parser->RemoveParentRange();
    EXPECT_TRUE(trap.reported("RemoveParentRange"));
}

TEST_F(ParserTest, ClosedBooksGiveUnresolvedPartsReportedToTheDrillEngine)
{
    auto part = parsed("='/data/[Closed.xlsx]Prices'!$B$2*2+A1+'/data/[Closed.xlsx]Prices'!Margin");
    auto list = part->DirectPrecedents();
    ASSERT_EQ(list->Count(), 3);
    auto cellPart = list->Item(1);
    EXPECT_TRUE(cellPart->IsUnknown());
    EXPECT_EQ(cellPart->ObjectType(), "Range");
    EXPECT_EQ(cellPart->AddressShort(), "$B$2");
    EXPECT_EQ(cellPart->WorkBookName(), "Closed.xlsx");
    EXPECT_EQ(cellPart->WorkSheetName(), "Prices");
    EXPECT_EQ(cellPart->WorkBookPath(), "/data/");
    auto namePart = list->Item(3);
    EXPECT_EQ(namePart->ObjectType(), "Name");
    EXPECT_TRUE(namePart->IsUnknown());
    EXPECT_EQ(namePart->WorkSheetName(), "Prices");
    EXPECT_EQ(events->unknowns, (std::vector<std::string>{"$B$2", "Margin"}));
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(ParserTest, TheDrillEngineMayResolveWhatItWasTold)
{
    // The double replaces the unresolved part by cells of an open book, as the drill
    // engine does once it has opened it.
    events->resolve = [&](std::shared_ptr<ModelPart>& unknown, std::shared_ptr<ModelParts>& list) {
        list->Remove(Variant(unknown->UniqueKey()));
        list->AddExisting(ModelPart::make(sheet2->Range("C3"), "Range"));
    };
    auto part = parsed("='/data/[Closed.xlsx]Prices'!B2+A1");
    EXPECT_EQ(labels(part->DirectPrecedents(), book->Name()), "Sheet1!A1 Sheet2!C3");
}

TEST_F(ParserTest, AFatalAnswerEndsTheParseInTheReport)
{
    events->fatalAnswer = 1004;
    auto part = parsed("='/data/[Closed.xlsx]Prices'!B2");
    EXPECT_TRUE(trap.reported("Parse"));
    EXPECT_FALSE(part->CheckedForPrecedents());
}

TEST_F(ParserTest, LinksToOtherApplicationsBecomeLinkParts)
{
    auto part = parsed("=MyServer|Prices!IBM*2");
    auto list = part->DirectPrecedents();
    ASSERT_EQ(list->Count(), 1);
    auto link = list->Item(1);
    EXPECT_EQ(link->ObjectType(), "!LINK");
    EXPECT_TRUE(link->IsUnknown());
    EXPECT_EQ(link->AddressShort(), "MyServer|Prices!IBM");
    EXPECT_TRUE(link->CheckedForPrecedents());
    EXPECT_EQ(link->WorkBookName(), "");
    EXPECT_EQ(events->links, (std::vector<std::string>{"MyServer|Prices!IBM=MyServer|Prices!IBM"}));
    EXPECT_TRUE(events->unknowns.empty());
}

TEST_F(ParserTest, AKindOutsideTheVocabularyStopsTheWalk)
{
    impl().bind(rangePart("A1"));
    impl().setFoundPrecedents(std::make_shared<ModelParts>());
    FormulaTokens tokens;
    tokens.push("A1", "RANGE");
    tokens.push("?", "SOMETHING");
    bool intelligently = false;
    int32_t number = 0;
    try {
        impl().do_parse(tokens, intelligently);
    } catch (const automation::AutomationError& e) {
        number = e.number();
    }
    EXPECT_EQ(number, engine_error::UnknownToken);
}

TEST_F(ParserTest, ParsingWithoutOptionsIsReportedNotACrash)
{
    parser->setParseOptions(nullptr);
    parsed("=IF(A1,B1,C1)");
    EXPECT_TRUE(trap.reported("do_parse"));
}

// ---- Two passes ---------------------------------------------------------------------------------

TEST_F(ParserTest, NarrowingRunsInASecondPassAndKeepsTheFirstPassList)
{
    set("A1", 1.0);
    auto part = parsed("=IF(A1>0,B1,C1)");
    EXPECT_EQ(labels(part->DirectPrecedents(), book->Name()), "Sheet1!A1 Sheet1!B1 Sheet1!C1");
    EXPECT_FALSE(part->IntelligentDrillingUsed());

    options->setParseIf(klvdrillusedsection);
    part = parsed("=IF(A1>0,B1,C1)");
    EXPECT_EQ(labels(part->DirectPrecedents(), book->Name()), "Sheet1!B1");
    EXPECT_TRUE(part->IntelligentDrillingUsed());
    EXPECT_EQ(labels(part->AllPrecedents(), book->Name()), "Sheet1!A1 Sheet1!B1 Sheet1!C1");
}

TEST_F(ParserTest, AnUnresolvedPrecedentKeepsTheFirstPass)
{
    options->setParseIf(klvdrillusedsection);
    set("A1", 1.0);
    auto part = parsed("=IF(A1>0,B1,'/data/[Closed.xlsx]S'!C1)");
    EXPECT_EQ(labels(part->DirectPrecedents(), book->Name()), "Sheet1!A1 Sheet1!B1 [Closed.xlsx]S!C1");
    EXPECT_FALSE(part->IntelligentDrillingUsed());
}

TEST_F(ParserTest, AnErrorInTheBranchNotTakenIsForgotten)
{
    options->setParseIf(klvdrillusedsection);
    set("A1", 1.0);
    set("B1", 2.0);
    auto part = parsed("=IF(A1>0,B1,#N/A)");
    EXPECT_FALSE(part->HasError());
    EXPECT_EQ(labels(part->DirectPrecedents(), book->Name()), "Sheet1!B1");
}

// ---- Zeros, blanks and dates --------------------------------------------------------------------

TEST_F(ParserTest, ZerosBlanksAndDatesAreLeftOutAsTheOptionsAsk)
{
    set("A1", 0.0);
    set("A3", "0");
    set("A4", false);
    cell("A5")->setFormula("=1/0");
    set("A6", 7.0);
    set("A7", automation::Date{45000});
    const std::string formula = "=A1+A2+A3+A4+A5+A6+A7";

    options->setShowZeros(false);
    auto part = parsed(formula);
    EXPECT_EQ(labels(part->DirectPrecedents(), book->Name()), "Sheet1!A4 Sheet1!A5 Sheet1!A6 Sheet1!A7");
    EXPECT_EQ(part->AllPrecedents()->Count(), 7);
    EXPECT_TRUE(part->IntelligentDrillingUsed());

    options->setShowZeros(true);
    options->setShowBlanks(false);
    EXPECT_EQ(precedents(formula), "Sheet1!A1 Sheet1!A3 Sheet1!A4 Sheet1!A5 Sheet1!A6 Sheet1!A7");

    options->setShowBlanks(true);
    options->setShowDates(false);
    part = parsed(formula);
    EXPECT_EQ(labels(part->DirectPrecedents(), book->Name()), "Sheet1!A1 Sheet1!A2 Sheet1!A3 Sheet1!A4 Sheet1!A5 Sheet1!A6");
    EXPECT_FALSE(part->IsConstant());
}
