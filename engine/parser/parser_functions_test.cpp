// The special functions, narrowed and not: the precedents each formula gives under
// each option, on a small model whose values decide what the functions use.

#include "engine/parser/parser_test_support.h"

#include <functional>

using namespace klv;
using automation::Variant;
using klv::test::labels;
using klv::test::ParserTest;

namespace {

struct Case {
    const char* formula;
    int32_t option;
    const char* precedents;  // cells of Sheet1 are written without their sheet
};

class Functions : public ParserTest {
protected:
    void SetUp() override
    {
        ParserTest::SetUp();
        set("A1", 5.0);
        set("A2", -1.0);
        for (int r = 1; r <= 10; ++r) {  // a lookup table J1:L10 keyed 10, 20, ... 100
            set("J" + std::to_string(r), 10.0 * r);
            set("K" + std::to_string(r), "k" + std::to_string(r));
            set("L" + std::to_string(r), 100.0 * r);
        }
        const char* cols = "JKLMNOPQRS";  // a table across J20:S22 keyed 1 ... 10
        for (int c = 0; c < 10; ++c) {
            set(std::string(1, cols[c]) + "20", double(c + 1));
            set(std::string(1, cols[c]) + "21", double(c + 100));
        }
        set("M1", 40.0);
        set("M2", 999.0);
        set("M3", 6.0);
        for (int r = 1; r <= 4; ++r)  // SUMIF criteria G1:G4 = 1, 3, 5, 2
            set("G" + std::to_string(r), std::vector<double>{1, 3, 5, 2}[r - 1]);
        set("C1", 2.0);
        for (int r = 1; r <= 5; ++r)
            set("A" + std::to_string(r), 10.0 * r, sheet2);
        set("N1", "Sheet2!B");
        set("N2", 7.0);
        set("N3", "C5");
        set("N4", "[Closed.xlsx]Sheet1!A1");
        set("N5", "R2C3");
        set("N6", "R[1]C[1]");
        set("N7", "Rate");
        book->Names()->Add("Rate", "=Sheet1!$A$1");
        set("A1", 5.0);
    }

    // Each case under its option, set through the setter; cells of Sheet1 lose their prefix.
    void check(const std::vector<Case>& cases, const std::function<void(int32_t)>& setOption)
    {
        for (const auto& c : cases) {
            setOption(c.option);
            std::string got = precedents(c.formula);
            for (std::size_t at; (at = got.find("Sheet1!")) != std::string::npos;)
                got.erase(at, 7);
            EXPECT_EQ(got, c.precedents) << c.formula << " under option " << c.option;
        }
        EXPECT_TRUE(trap.reports.empty());
    }
};

}  // namespace

TEST_F(Functions, IfFollowsTheBranchItsConditionSelects)
{
    check({
              {"=IF(A1>0,B1,C1)", klvDrillAll, "A1 B1 C1"},
              {"=IF(A1>0,B1,C1)", klvdrillusedsection, "B1"},
              {"=IF(A1>0,B1,C1)", klvdrillconditionandused, "B1 A1"},
              {"=IF(A2>0,B1,C1)", klvdrillusedsection, "C1"},
              {"=IF(A2>0,B1,C1)", klvdrillconditionandused, "C1 A2"},
              {"=IF(A2>0,B1)", klvdrillusedsection, ""},
              {"=IF(A2>0,B1)", klvdrillconditionandused, "A2"},
              {"=IF(A1/0>1,B1,C1)", klvdrillusedsection, "A1 B1 C1"},
              {"=IF(A1/0>1,B1,C1)", klvdrillconditionandused, "A1 B1 C1"},
              {"=IF(AND(A1>0,A2>0),C1,D1)", klvdrillconditionandused, "D1 A1 A2"},
              {"=IF(A1>0,B1,)", klvdrillusedsection, "B1"},
              {"=IF(A1>0,,B1)", klvdrillconditionandused, "A1"},
              {"=IF(A1>0,IF(A2>0,C1,D1),E1)", klvdrillusedsection, "D1"},
              {"=IF(A1>0,IF(A2>0,C1,D1),E1)", klvdrillconditionandused, "D1 A2 A1"},
              {"=SUM(IF(A1>0,B1),C1)", klvdrillusedsection, "B1 C1"},
              {"=SUM(IF(A2>0,B1,D1),C1)", klvdrillusedsection, "D1 C1"},
              {"=IF(A1>0,B1+B1,C1)", klvdrillusedsection, "B1"},
              // The host's truth: a non-zero number is true, a blank cell false.
              {"=IF(A1,B1,C1)", klvdrillusedsection, "B1"},
              {"=IF(A2,B1,C1)", klvdrillusedsection, "B1"},
              {"=IF(Z1,B1,C1)", klvdrillusedsection, "C1"},
              {"=IF(Sheet2!A1>0,B1,C1)", klvdrillusedsection, "B1"},
          },
          [&](int32_t o) { options->setParseIf(o); });
}

TEST_F(Functions, SumifFollowsTheCellsItAddsUp)
{
    check({
              {"=SUMIF(G1:G4,\">2\",H1:H4)", klvDrillAll, "G1 G2 G3 G4 H1 H2 H3 H4"},
              {"=SUMIF(G1:G4,\">2\",H1:H4)", klvdrillusedsection, "H2 H3"},
              {"=SUMIF(G1:G4,\">2\",H1:H4)", klvdrillconditionandused, "H2 H3"},
              {"=SUMIF(G1:G4,\">2\")", klvdrillusedsection, "G2 G3"},
              {"=SUMIF(G1:G4,\">9\",H1:H4)", klvdrillconditionandused, ""},
              {"=SUMIF(G1:G4,C1,H1:H4)", klvdrillusedsection, "H4"},
              {"=SUMIF(G1:G4,C1,H1:H4)", klvdrillconditionandused, "H4 C1"},
              {"=SUMIF(G1:G4,\">\"&C1,H1:H4)", klvdrillconditionandused, "H2 H3 C1"},
              // The host adds the criteria range's shape from the sum range's first cell.
              {"=SUMIF(G1:G4,\">2\",H1)", klvdrillusedsection, "H2 H3"},
          },
          [&](int32_t o) { options->setParseSumif(o); });
}

TEST_F(Functions, LookupsFollowTheCellTheyReturn)
{
    check({
              {"=VLOOKUP(M1,J1:L10,3,FALSE)", klvDrillAll, "M1 J1 K1 L1 J2 K2 L2 J3 K3 L3 J4 K4 L4 J5 K5 L5 J6 K6 L6 "
                                                           "J7 K7 L7 J8 K8 L8 J9 K9 L9 J10 K10 L10"},
              {"=VLOOKUP(M1,J1:L10,3,FALSE)", klvdrillusedsection, "L4"},
              {"=VLOOKUP(M1,J1:L10,3,FALSE)", klvdrillconditionandused, "L4 M1"},
              {"=VLOOKUP(M1,J1:L10,3)", klvdrillusedsection, "L4"},
              {"=VLOOKUP(45,J1:L10,2)", klvdrillusedsection, "K4"},
              // A value not found: what the lookup names, as written.
              {"=VLOOKUP(M2,J1:L10,3,FALSE)", klvdrillconditionandused, "M2 J1 K1 L1 J2 K2 L2 J3 K3 L3 J4 K4 L4 J5 K5 "
                                                                        "L5 J6 K6 L6 J7 K7 L7 J8 K8 L8 J9 K9 L9 J10 K10 L10"},
              {"=VLOOKUP(#N/A,J1:L10,3,FALSE)", klvdrillconditionandused, ""},
              {"=VLOOKUP(M1,J1:L10,9,FALSE)", klvdrillconditionandused, "M1"},  // #REF!: no cell of the table
              {"=HLOOKUP(M3,J20:S21,2,FALSE)", klvdrillusedsection, "O21"},
              {"=HLOOKUP(M3,J20:S21,2,FALSE)", klvdrillconditionandused, "O21 M3"},
              {"=LOOKUP(M1,J1:J10,L1:L10)", klvdrillusedsection, "L4"},
              {"=LOOKUP(M3,J20:S20,J21:S21)", klvdrillusedsection, "O21"},
              {"=LOOKUP(M1,J1:J10)", klvdrillusedsection, "J4"},
              {"=LOOKUP(M1,{1;2;3})", klvdrillusedsection, ""},
              {"=LOOKUP(M1,{1;2;3})", klvdrillconditionandused, "M1"},
              // A block taller than it is wide: its first column is searched, its last read.
              {"=LOOKUP(M1,J1:K10)", klvdrillusedsection, "K4"},
              {"=LOOKUP(M1,J1:K10)", klvdrillconditionandused, "K4 M1"},
              // A table on another sheet, or given by a call, is searched where it is.
              {"=VLOOKUP(20,Sheet2!A1:B5,2,FALSE)", klvdrillusedsection, "Sheet2!B2"},
              {"=VLOOKUP(M1,OFFSET(J1,0,0,10,3),3,FALSE)", klvdrillconditionandused, "L4 M1"},
              {"=VLOOKUP(M1,{1,2,3;4,5,6},3)", klvdrillconditionandused, "M1"},
          },
          [&](int32_t o) { options->setParseLookup(o); });
    EXPECT_EQ(parsed("=LOOKUP(M1,{1;2;3})")->FormulaContainsConstant(), klvFormulaContainsConstant);
}

TEST_F(Functions, IndexFollowsTheCellsItReturnsAndMatchItsLookupValue)
{
    check({
              {"=INDEX(J1:L3,2,3)", klvDrillAll, "J1 K1 L1 J2 K2 L2 J3 K3 L3"},
              {"=INDEX(J1:L10,2,3)", klvdrillusedsection, "L2"},
              {"=INDEX(J1:L10,MATCH(M1,J1:J10,0),3)", klvdrillusedsection, "L4"},
              {"=INDEX(J1:L3,0,2)", klvdrillusedsection, "K1 K2 K3"},
              {"=INDEX((J1:K2,L1:M2),1,1,2)", klvdrillusedsection, "L1"},
              {"=INDEX(Sheet2!A1:A5,2)", klvdrillusedsection, "Sheet2!A2"},
              {"=INDEX(J1:J5,9)", klvdrillusedsection, ""},
              {"=INDEX({1,2,3},2)", klvdrillusedsection, ""},
          },
          [&](int32_t o) { options->setParseIndex(o); });
    EXPECT_TRUE(parsed("=INDEX(J1:J5,9)")->HasError());
    check({
              {"=MATCH(M1,J1:J3,0)", klvDrillAll, "M1 J1 J2 J3"},
              {"=MATCH(M1,J1:J10,0)", klvDrillMatchCondition, "M1"},
              {"=MATCH(M1,J1:J10,0)+F1", klvDrillMatchCondition, "M1 F1"},
              {"=MATCH(,J1:J10,0)", klvDrillMatchCondition, ""},
          },
          [&](int32_t o) { options->setParseMatch(o); });
}

TEST_F(Functions, MatchWalksItsLookupValueWithTheHandlersOn)
{
    options->setParseMatch(klvDrillMatchCondition);
    options->setParseLookup(klvdrillusedsection);
    EXPECT_EQ(precedents("=MATCH(VLOOKUP(M1,J1:L10,3,FALSE),B1:B10,0)"), "Sheet1!L4");
}

TEST_F(Functions, IndirectFollowsTheReferenceItsTextNames)
{
    check({
              {"=INDIRECT(N1&N2)", klvDrillIndirectApparent, "N1 N2"},
              {"=INDIRECT(N1&N2)", klvDrillIndirectReal, "Sheet2!B7"},
              {"=INDIRECT(N1&N2)", klvdrillindirectboth, "Sheet2!B7 N1 N2"},
              {"=INDIRECT(N3)", klvDrillIndirectReal, "C5"},
              {"=A1+INDIRECT(N3)", klvDrillIndirectReal, "A1 C5"},
              {"=INDIRECT(N4)", klvDrillIndirectReal, ""},
              {"=INDIRECT(N4)", klvdrillindirectboth, "N4"},
              {"=INDIRECT(\"Sheet2!A1:A2\")", klvDrillIndirectReal, "Sheet2!A1 Sheet2!A2"},
              {"=INDIRECT(N7)", klvDrillIndirectReal, "Rate"},
              {"=INDIRECT(N5,FALSE)", klvDrillIndirectReal, "C2"},
          },
          [&](int32_t o) { options->setParseIndirect(o); });
    options->setParseIndirect(klvDrillIndirectReal);
    EXPECT_TRUE(parsed("=INDIRECT(N4)")->HasError());
    EXPECT_EQ(parsed("=INDIRECT(\"x\")")->FormulaContainsConstant(), klvFormulaContainsConstant);
}

TEST_F(Functions, OffsetFollowsTheRangeItEvaluatesTo)
{
    check({
              {"=OFFSET(A1,1,1)", klvDrillIndirectApparent, "A1"},
              {"=OFFSET(A1,1,1)", klvDrillIndirectReal, "B2"},
              {"=OFFSET(A1,1,1)", klvdrillindirectboth, "B2 A1"},
              {"=OFFSET(A1,0,0,2,2)", klvDrillIndirectReal, "A1 B1 A2 B2"},
              {"=OFFSET(A1,-1,0)", klvdrillindirectboth, ""},
              {"=SUM(OFFSET(A1,M3,0,2,1))+1", klvDrillIndirectReal, "A7 A8"},
              // The range keeps its own sheet.
              {"=OFFSET(Sheet2!A1,1,1)", klvDrillIndirectReal, "Sheet2!B2"},
          },
          [&](int32_t o) { options->setParseOffset(o); });
    EXPECT_TRUE(parsed("=OFFSET(A1,-1,0)")->HasError());
}

TEST_F(Functions, AnOffsetInsideAnIndirectIsNarrowedByItsOwnOption)
{
    options->setParseIndirect(klvdrillindirectboth);
    options->setParseOffset(klvDrillIndirectReal);
    set("N8", "B3");
    EXPECT_EQ(precedents("=INDIRECT(OFFSET(N8,0,0))"), "Sheet1!B3 Sheet1!N8");
}

TEST_F(Functions, QuotedSheetsAreEvaluatedWithTheirApostrophes)
{
    sheet2->setName("Unit costs");
    options->setParseOffset(klvDrillIndirectReal);
    options->setParseIndex(klvdrillusedsection);
    options->setParseIf(klvdrillusedsection);
    EXPECT_EQ(precedents("=OFFSET('Unit costs'!A1,1,0)"), "Unit costs!A2");
    EXPECT_EQ(precedents("=INDEX('Unit costs'!A1:A5,2)"), "Unit costs!A2");
    EXPECT_EQ(precedents("=IF('Unit costs'!A1>0,B1,C1)"), "Sheet1!B1");
    EXPECT_TRUE(trap.reports.empty());
}
