// Formulas shared down a column: the cells of a shared block get, from the tokens
// kept for the block, exactly what each would get from its own text.

#include "engine/parser/parser_test_support.h"

#include <xl/formula_shape.h>

using namespace klv;
using automation::Variant;
using klv::test::labels;
using klv::test::ParserTest;

namespace {

class SharedFormulas : public ParserTest {
protected:
    void SetUp() override
    {
        ParserTest::SetUp();
        sheet2->setName("Data");
        for (int r = 1; r <= 12; ++r)
            for (const char* c : {"A", "B", "C", "D", "E", "F"}) {
                set(c + std::to_string(r), double(r % 4));
                set(c + std::to_string(r), double(r * 10), sheet2);
            }
        set("H1", "Data!A");
        book->Names()->Add("Rate", "=Sheet1!$A$1");
        book->Names()->Add("Column", "=Sheet1!$B$1:$B$5");
        sheet2->Names()->Add("Local", "=Data!$C$2");
    }

    // The block's cells, walked so that the moves go down, up and across.
    static std::vector<std::string> blockCells()
    {
        std::vector<std::string> cells;
        for (int r = 3; r <= 7; ++r)
            for (const char* c : {"C", "D", "E"})
                cells.push_back(c + std::to_string(r));
        std::reverse(cells.begin() + 5, cells.end());
        return cells;
    }
};

// Tokens given from the kept shape equal those cut from each cell's own text; a
// shape is served from its second cell on unless some token cannot be moved.
TEST_F(SharedFormulas, KeptTokensAreTheCellsOwn)
{
    struct Case {
        const char* formula;  // as written in C3, filled over C3:E7
        int served;           // cells of the 15 given the kept tokens
    } cases[] = {
        {"=B2+Data!C3", 14},
        {"=$A$1+A$1+$A1+A1", 14},
        {"= SUM( B2:C3 ) * 2 + SUM(A:B) + SUM($1:2)", 14},
        {"='Data'!B2+Data:Sheet1!B2", 14},
        {"=IF(B2>1,Data!B2,Data!C2)+VLOOKUP(B2,$A$1:$F$9,2,FALSE)", 14},
        {"=Rate*B2+Data!Local+Column", 14},
        {"=\"B2\"&B2&TEXT(B2,\"0\")+{1,2}", 14},
        {"=OFFSET(B2,1,1)+INDIRECT(H1&ROW())", 14},
        {"=B2:C3 C3:D4", 0},  // an intersection is one word: read from the text
        {"=SUM(B3:B$5)", 8},  // turned around below row 5: those cells read from the text
        {"=SUM($B3:B$3)", 0}, // turned around where the trial print stands: all from the text
    };
    for (const auto& c : cases) {
        cell("C3:E7")->setFormula(Variant(c.formula));
        ShapeTokens shapes;
        int served = 0;
        for (const std::string& at : blockCells()) {
            FormulaTokens tokens;
            std::vector<int32_t> hostKinds;
            if (!shapes.tokensAt(cell(at)->formulaShape(), tokens, hostKinds))
                continue;
            ++served;
            std::vector<int32_t> ownHostKinds;
            const std::string own = cell(at)->Formula().toString();
            EXPECT_EQ(tokens, ParserImpl::classifyText(own, ownHostKinds)) << c.formula << " in " << at << ": " << own;
            EXPECT_EQ(hostKinds, ownHostKinds) << c.formula << " in " << at;
        }
        EXPECT_EQ(served, c.served) << c.formula;
    }
}

// A reference moved to another cell reads as the host prints it there, also where it
// runs off the grid and wraps around it.
TEST_F(SharedFormulas, MovedReferencesReadAsTheHostPrintsThem)
{
    struct Case {
        const char* reference;  // written in C3
        int32_t row, column;    // where it is read
    } cases[] = {
        {"B2", 9, 7},       {"$B$2:D$4", 1, 1},   {"A1", 2, 3},  {"XFD1048576", 4, 4},
        {"$A:B", 5, 16384}, {"$1:3", 1048576, 1}, {"$A$1:B2", 1048576, 16384},
    };
    for (const auto& c : cases) {
        cell("C3")->setFormula(Variant(std::string("=") + c.reference));
        const xl::FormulaShape shape = cell("C3")->formulaShape();
        ShapeTokens::A1Part parts[2];
        int32_t count = 0;
        ASSERT_TRUE(ShapeTokens::readA1(shape.text().substr(1), parts, count)) << c.reference;
        std::string moved;
        ASSERT_TRUE(ShapeTokens::moveA1(parts, count, c.row - 3, c.column - 3, moved)) << c.reference;
        EXPECT_EQ("=" + moved, shape.textAt(c.row, c.column)) << c.reference << " at " << c.row << "," << c.column;
    }
    ShapeTokens::A1Part parts[2];
    int32_t count = 0;
    for (const char* no : {"A", "1", "A1:B", "A1:B2:C3", "XFE1", "A1048577", "A1 ", "a1", "Rate"})
        EXPECT_FALSE(ShapeTokens::readA1(no, parts, count)) << no;
}

// A whole parse from kept tokens gives what a parse of each cell alone gives, under
// the plain and the narrowing options: precedent lists, the first pass's list and the
// item's flags. A cell of the block given its own formula is read as its own.
TEST_F(SharedFormulas, ParsedCellsMatchCellsParsedAlone)
{
    struct Case {
        const char* formula;
        bool kept;  // read from kept tokens
    } cases[] = {
        {"=B2+Data!C3*2", true},
        {"=$A$1+A$1+$A1+SUM(B2:C3)", true},
        {"=IF(B2>1,Data!B2,Data!C2)", true},
        {"=SUMIF(A1:A5,\">1\",Data!B1:B5)+INDEX(Data!A1:B5,B2+1,1)+MATCH(2,A1:A5,0)", true},
        {"=VLOOKUP(B2,$A$1:$F$9,2,FALSE)+HLOOKUP(1,$A$1:$F$3,2,FALSE)+LOOKUP(B2,A1:A5,Data!A1:A5)", true},
        {"=OFFSET(B2,1,1)+INDIRECT(H1&ROW())", true},
        {"=Rate*B2+Data!Local+SUM(Column)+Missing", true},
        {"=B2:C3 C3:D4", false},
        // Plain references and literals only: read from the shape's steps.
        {"=Data!B2:C3+Sheet1!$A$1*0+B2*1", true},
        {"='Data'!B2&\"x\"+Sheet1!B2+B2", true},
        {"=B2+#N/A+Data!$C2", true},
        {"=SUM($C$3:$B$2)+Data!B2:C4", true},  // the host prints the first block from $B$2
        {"=SUM(B3:B$5)+C2", false},  // turned around below row 5: those cells from the text
    };
    auto facts = [&](const std::shared_ptr<ModelPart>& p) {
        return labels(p->DirectPrecedents(), book->Name()) + " | " + labels(p->AllPrecedents(), book->Name()) +
               " | " + std::to_string(p->IsConstant()) + std::to_string(p->FormulaContainsConstant()) +
               std::to_string(p->HasError()) + std::to_string(p->IntelligentDrillingUsed());
    };
    for (const bool narrow : {false, true}) {
        narrow ? options->ShowMinimal() : options->ShowNormal();
        for (const auto& c : cases) {
            const char* f = c.formula;
            cell("C3:E7")->setFormula(Variant(f));
            cell("D5")->setFormula(Variant("=Data!A1+C4"));
            int64_t keptBefore = impl().keptTokenReads();
            for (const std::string& at : blockCells()) {
                auto shared = rangePart(at);
                parser->Parse(shared);
                Parser alone;
                alone.setParseOptions(options);
                auto own = rangePart(at);
                alone.Parse(own);
                EXPECT_EQ(facts(shared), facts(own)) << f << " in " << at << (narrow ? " narrowed" : "");
                // Given the formula the item has just read, the parser reads the same.
                auto read = rangePart(at);
                const KeptFormula justRead = read->readFormula();
                const int64_t before = impl().keptTokenReads();
                parser->Parse(read, justRead);
                keptBefore += impl().keptTokenReads() - before;  // counted for the shared cells only
                EXPECT_EQ(facts(read), facts(own)) << f << " in " << at << " just read" << (narrow ? " narrowed" : "");
            }
            // 13 cells, with the second pass of the narrowing functions, less a few
            // should another shape share the first one's place in the table.
            const int64_t kept = impl().keptTokenReads() - keptBefore;
            EXPECT_EQ(kept > 8, c.kept) << f << ": " << kept << " read from kept tokens";
        }
    }
    EXPECT_TRUE(trap.reports.empty());
}

}  // namespace
