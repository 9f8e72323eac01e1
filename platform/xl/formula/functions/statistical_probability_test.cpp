#include "formula/functions/test_workbook.h"

#include <gtest/gtest.h>

using namespace xl::functions::testing;
using E = xl::formula::ErrorValue;

TEST(StatisticalProbability, GaussPhiPermutationaAndBinomialRanges)
{
    TestWorkbook book;
    book.column("A1", {"2", true, Value(), E::NA});
    EXPECT_FORMULAS(book,
        {"GAUSS(2)", 0.4772498680518208},
        {"GAUSS(-1)", -0.3413447460685429},
        {"GAUSS(0)", 0.0},
        {"GAUSS(A1)", 0.4772498680518208},  // number text from a cell coerces
        {"GAUSS(A4)", E::NA},
        {"GAUSS(\"x\")", E::Value},
        {"PHI(0.75)", 0.30113743215480443},
        {"PHI(0)", 0.398942280401433},
        {"PHI(A3)", 0.398942280401433},  // an empty cell is 0
        {"PERMUTATIONA(3,2)", 9.0},
        {"PERMUTATIONA(2,2)", 4.0},
        {"PERMUTATIONA(3.9,2.9)", 9.0},  // both truncated
        {"PERMUTATIONA(0,0)", 1.0},
        {"PERMUTATIONA(-1,2)", E::Num},
        {"PERMUTATIONA(3,-1)", E::Num},
        {"PERMUTATIONA(10,400)", E::Num},  // overflow
        {"BINOM.DIST.RANGE(60,0.75,48)", 0.0839749674290475},
        {"BINOM.DIST.RANGE(60,0.75,45,50)", 0.5236297934718872},
        {"BINOM.DIST.RANGE(10,0.5,0,10)", 1.0},
        {"BINOM.DIST.RANGE(5,0,0)", 1.0},
        {"BINOM.DIST.RANGE(5,1,5)", 1.0},
        {"BINOM.DIST.RANGE(60.9,0.75,48.9)", 0.0839749674290475},
        {"BINOM.DIST.RANGE(-1,0.5,0)", E::Num},
        {"BINOM.DIST.RANGE(10,1.5,2)", E::Num},
        {"BINOM.DIST.RANGE(10,-0.1,2)", E::Num},
        {"BINOM.DIST.RANGE(10,0.5,11)", E::Num},
        {"BINOM.DIST.RANGE(10,0.5,-1)", E::Num},
        {"BINOM.DIST.RANGE(10,0.5,5,4)", E::Num},  // successes2 below successes
        {"BINOM.DIST.RANGE(10,0.5,5,11)", E::Num},
        {"BINOM.DIST.RANGE(10,\"x\",5)", E::Value},
        {"SUM(PHI({0,0}))", 0.797884560802866},
    );
}
