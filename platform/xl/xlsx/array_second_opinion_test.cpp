// A second opinion on array formulas entered over blocks: functions of one value given
// ranges and arrays (applied to each element, the result repeated along a dimension of
// one and padded with #N/A past its end), criteria given as arrays, and the same in
// ordinary formulas. Every cell of every block is compared with the other program's.
// (The functions that began as add-ins are given arrays made of ranges ("A1:A5+0"): given
// the range itself they are #VALUE! here, where the other program lifts it.)

#include "xl/application.h"
#include "xl/range.h"
#include "xl/sheets.h"
#include "xl/workbook.h"
#include "xl/workbooks.h"
#include "xl/worksheet.h"

#include "xlsx/second_opinion.h"

#include <gtest/gtest.h>

#include <string>

namespace xl::xlsx {
namespace {

using namespace second_opinion;
using automation::Variant;

struct BlockCase {
    const char* formula;
    int32_t rows, columns;  // the block; 0 rows: an ordinary formula in one cell
};

const BlockCase kBlocks[] = {
    // Criteria as arrays: one result per criterion, #N/A past the array's end.
    {"COUNTIF(F1:J1,{\"*ao\",\"\",\"cat\",TRUE,\"*a?\"})", 1, 7},
    {"COUNTIF(F1:J1,{\"*ao\",\"\",\"cat\",TRUE,\"*a?\"})", 2, 5},
    {"COUNTIF(F1:J1,{\"*ao\",\"\",\"cat\",TRUE,\"*a?\"})", 0, 0},
    {"SUM(COUNTIF(F1:J1,{\"*ao\",\"\",\"cat\",TRUE,\"*a?\"}))", 0, 0},
    {"SUMIF(F1:J1,{\"*ao\",\"*a?\"},F2:J2)", 1, 3},
    {"SUMIF(F1:J1,{\"*ao\",\"*a?\"},F2:J2)", 0, 0},
    {"SUMIFS(F2:J2,F1:J1,{\"*ao\";\"*a?\"})", 3, 1},
    {"AVERAGEIF(F1:J1,{\"*ao\",\"zz\"},F2:J2)", 1, 3},
    {"AVERAGEIFS(F2:J2,F1:J1,{\"*a?\",\"zz\"},F2:J2,{\">10\";\"<45\"})", 3, 3},
    {"COUNTIFS(F1:J1,{\"*a?\";\"<>\"},F2:J2,{\">=20\",\"<40\"})", 3, 3},
    {"MAXIFS(F2:J2,F1:J1,{\"*a?\",\"cat\",\"zz\"})", 1, 4},
    {"MINIFS(F2:J2,F1:J1,{\"*a?\",\"cat\",\"zz\"})", 1, 4},
    {"COUNTIF(B1:B5,B1:B5)", 6, 1},
    {"SUMIF(C1:C5,C1:C3,B1:B5)", 4, 1},
    // Distributions.
    {"NORM.DIST(B1:B5,3,1,TRUE)", 7, 1},
    {"NORM.INV(E1:E3,0,1)", 4, 1},
    {"NORM.S.DIST(B1:B5-3,TRUE)", 6, 1},
    {"BINOM.DIST(B1:B5,10,0.5,FALSE)", 5, 2},
    {"POISSON.DIST(B1:B3,{1,2},TRUE)", 4, 3},
    {"T.DIST(B1:B5,{1,2},TRUE)", 5, 2},
    {"CHISQ.DIST(B1:B5,2,TRUE)", 5, 1},
    {"EXPON.DIST(D1:D5,1,TRUE)", 6, 1},
    {"LOGNORM.DIST(B1:B5,0,1,TRUE)", 5, 1},
    {"WEIBULL.DIST(B1:B3,2,3,TRUE)", 3, 2},
    {"CONFIDENCE.NORM(E1:E3,1,10)", 4, 1},
    {"STANDARDIZE(B1:B5,3,2)", 5, 1},
    {"FISHER(E1:E3)", 3, 1},
    {"PERMUT(B1:B5,1)", 5, 1},
    {"NORM.S.INV(E1:E3)", 4, 2},
    {"T.INV(E1:E3,B1:B3)", 3, 1},
    {"T.INV.2T(E1:E3,4)", 3, 1},
    {"CHISQ.INV(E1:E3,{1,2})", 3, 2},
    {"F.DIST(B1:B5,2,3,TRUE)", 5, 1},
    {"BETA.DIST(E1:E3,2,3,TRUE)", 4, 1},
    {"HYPGEOM.DIST(B1:B3,4,8,20,FALSE)", 3, 1},
    {"NEGBINOM.DIST(B1:B5,5,0.25,TRUE)", 5, 1},
    {"LOGNORM.INV(E1:E3,0,1)", 3, 1},
    {"GAMMA.INV(E1:E3,2,1)", 3, 1},
    {"BINOM.INV(10,0.5,E1:E3)", 3, 1},
    {"NORM.DIST(C1:C3,1,1,FALSE)", 3, 1},
    {"NORM.DIST(D1:D5,1,1,FALSE)", 5, 1},
    // Dates.
    {"YEAR(A1:A5)", 6, 1},
    {"MONTH(A1:A5)+DAY(A1:A5)", 5, 1},
    {"WEEKDAY(A1:A5,2)", 5, 1},
    {"EDATE(A1:A5+0,{1,2})", 6, 3},
    {"EOMONTH(A1:A5+0,0)", 5, 1},
    {"DATE(2020,B1:B5,1)", 5, 1},
    {"DAYS(A1:A5,A1)", 5, 1},
    {"NETWORKDAYS(A1:A5+0,A5)", 5, 1},
    {"WORKDAY(A1:A5+0,10)", 5, 1},
    {"WEEKNUM(A1:A5+0)", 5, 1},
    {"YEARFRAC(A1,A1:A5+0,1)", 5, 2},
    {"DATEDIF(A1,A1:A5,\"m\")", 5, 1},
    {"YEAR(C1:C5)", 5, 1},
    {"TEXT(A1:A5,\"yyyy-mm\")", 5, 1},
    {"TIME(B1:B2,30,0)", 3, 1},
    {"HOUR(E1:E3)", 3, 1},
    {"EOMONTH(A1,B1:B5+0)", 5, 1},
    {"WORKDAY(A1,B1:B5+0,A3:A4)", 5, 1},
    {"NETWORKDAYS.INTL(A1,A1:A5,11)", 5, 1},
    {"DAYS360(A1,A1:A5)", 5, 1},
    {"ISOWEEKNUM(A1:A5)", 5, 1},
    {"WEEKNUM(A5,{1,2,21})", 1, 4},
    {"DATEVALUE({\"2024-01-31\",\"2024-02-29\"})", 1, 3},
    {"DATE(B1:B5+2019,1,1)", 5, 1},
    // Lookups with arrays for their values.
    {"VLOOKUP(B1:B5,B1:C5,2,FALSE)", 6, 1},
    {"VLOOKUP({2;4},B1:C5,{1,2},FALSE)", 3, 3},
    {"HLOOKUP({\"bao\",\"cat\",\"x\"},F1:J2,2,FALSE)", 1, 4},
    {"MATCH(C1:C5,C1:C5,0)", 6, 1},
    {"MATCH({2.5,9,0},B1:B5)", 1, 4},
    {"LOOKUP(B1:B5,B1:B5,C1:C5)", 5, 1},
    {"CHOOSE({1,2},B1:B3,C1:C3)", 4, 3},
    {"IF(B1:B5>2,C1:C5,\"no\")", 6, 1},
    {"MATCH(B1:B5,{0,2,4},1)", 5, 1},
    {"MATCH({\"b\",\"c*\"},C1:C5,0)", 2, 3},
    {"HLOOKUP(\"bab\",F1:J2,{1;2},FALSE)", 3, 1},
    {"VLOOKUP(C1:C5,C1:C5,1,FALSE)", 5, 1},
    {"LOOKUP({2.5,9},B1:B5,C1:C5)", 1, 2},
    {"SUMPRODUCT(1/COUNTIF(C1:C5,C1:C5))", 0, 0},
    {"SUMPRODUCT(COUNTIF(F1:J1,{\"*a?\",\"cat\"}))", 0, 0},
    {"SUMPRODUCT(SUMIF(C1:C5,C1:C5,B1:B5))", 0, 0},
    // Other functions of one value, operators and mixed shapes.
    {"SQRT(D1:D5)", 6, 1},
    {"ABS({1,-2,3})", 2, 4},
    {"LEN(C1:C5)", 5, 2},
    {"B1:B3+B1:B5", 6, 1},
    {"ROUND(B1:B5,{0,1})", 5, 3},
    {"ISNA(B1:B3)", 5, 1},
    {"ISNUMBER(D1:D3)", 5, 1},  // (the other program counts TRUE a number)
    {"IFERROR(1/(B1:B5-2),\"x\")", 6, 1},
    {"LARGE(B1:B5,{1,2,3})", 2, 4},
    {"PERCENTILE(B1:B5,{0.25,0.5})", 1, 3},
    {"RANK(B1:B5,B1:B5)", 5, 1},
    {"MID(C1:C5,{1,2},1)", 5, 2},
    {"SUBSTITUTE(C1:C5,\"b\",B1:B5)", 5, 1},
    {"SUM(B1:B5*{1;2;3})", 0, 0},
    // Arguments of different lengths: past the shorter one's end #VALUE!, past the longest #N/A.
    {"GAMMA.DIST(B1:B5,2,E1:E3,FALSE)", 6, 1},
    {"GAMMA.DIST(B1:B5,2,B1:C1,FALSE)", 6, 3},
    {"DATE(2020,B1:B5,{1;2;3})", 6, 1},
    {"ROUND(B1:B5,E1:E2)", 6, 1},
    {"LEFT(C1:C5,E1:E3*10)", 6, 1},
    {"SQRT(E1:E3)", 6, 2},
    {"IF(B1:B5>2,E1:E3,0)", 6, 1},
    {"B1:B5+E1:E3", 6, 1},
};

TEST(ArraySecondOpinion, AnotherProgramFillsBlocksAlike)
{
    OtherProgram other("array_second_opinion");
    if (!other.installed())
        GTEST_SKIP() << "no other spreadsheet program installed";
    auto app = Application::create();
    auto wb = app->Workbooks()->Add();
    auto ws = std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
    // The values the formulas read: dates, numbers, texts, a mixed column with an empty
    // cell, probabilities, and a row of labels over a row of amounts.
    const double dates[] = {45000, 45031, 45062, 45100, 45290};
    const double numbers[] = {1, 2, 3.5, 4, 5};
    const char* texts[] = {"abc", "bab", "cbc", "b", "x"};
    for (int32_t r = 1; r <= 5; ++r) {
        ws->Cells(r, 1)->setValue(Variant(dates[r - 1]));
        ws->Cells(r, 2)->setValue(Variant(numbers[r - 1]));
        ws->Cells(r, 3)->setValue(Variant(std::string(texts[r - 1])));
    }
    ws->Range("D1")->setValue(Variant(1.0));
    ws->Range("D2")->setValue(Variant(std::string("two")));
    ws->Range("D4")->setValue(Variant(true));
    ws->Range("D5")->setValue(Variant(5.0));
    ws->Range("E1")->setValue(Variant(0.1));
    ws->Range("E2")->setValue(Variant(0.5));
    ws->Range("E3")->setValue(Variant(0.9));
    const char* labels[] = {"bao", nullptr, "cat", nullptr, "bab"};
    for (int32_t c = 0; c < 5; ++c) {
        if (labels[c])
            ws->Cells(1, 6 + c)->setValue(Variant(std::string(labels[c])));
        ws->Cells(2, 6 + c)->setValue(Variant(10.0 * (c + 1)));
    }
    ws->Range("I1")->setValue(Variant(true));

    // Each block below the last, from column L, a row apart.
    std::vector<int32_t> tops;
    int32_t row = 10;
    for (const auto& b : kBlocks) {
        tops.push_back(row);
        auto block = ws->Range(ws->Cells(row, 12), ws->Cells(row + std::max(b.rows, 1) - 1, 12 + std::max(b.columns, 1) - 1));
        if (b.rows == 0)
            block->setFormula(Variant("=" + std::string(b.formula)));
        else
            block->setFormulaArray(Variant("=" + std::string(b.formula)));
        row += std::max(b.rows, 1) + 1;
    }
    wb->SaveCopyAs(other.bookPath());

    const auto theirs = other.values();
    ASSERT_GE(theirs.size(), static_cast<std::size_t>(row - 2));
    for (std::size_t k = 0; k < std::size(kBlocks); ++k) {
        const BlockCase& b = kBlocks[k];
        for (int32_t r = 0; r < std::max(b.rows, 1); ++r)
            for (int32_t c = 0; c < std::max(b.columns, 1); ++c) {
                const auto ours = ws->Cells(tops[k] + r, 12 + c)->Value2();
                const auto& fields = theirs[static_cast<std::size_t>(tops[k] + r - 1)];
                const std::string field = static_cast<std::size_t>(11 + c) < fields.size() ? fields[11 + c] : "";
                // The other program writes the logical values of a block as 1 and 0.
                const bool same = ours.isBool() ? field == (ours.toBool() ? "1" : "0") : sameAsOther(ours, field);
                EXPECT_TRUE(same)
                    << b.formula << " [" << r << "," << c << "]: " << shownAs(ours) << " vs " << field;
            }
    }
}

}  // namespace
}  // namespace xl::xlsx
