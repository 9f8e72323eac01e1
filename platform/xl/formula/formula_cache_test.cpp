#include "formula/formula_cache.h"

#include "formula/printer.h"

#include <gtest/gtest.h>

namespace xl::formula {
namespace {

TEST(FormulaCache, SharesFormulasWithTheSameR1C1Text)
{
    FormulaCache cache;
    auto a = cache.compile("=A1*2+$B$1", 0, 2).formula;   // C1
    auto b = cache.compile("=A7*2+$B$1", 6, 2).formula;   // C7: the same R1C1 text
    auto c = cache.compile("=A7*2 +$B$1", 6, 2).formula;  // the user's blank makes it another text
    auto d = cache.compile("=A1*2+$B$1", 6, 2).formula;   // another offset
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    PrintOptions at;
    at.row = 6;
    at.column = 2;
    EXPECT_EQ(printFormula(*b, at), "=A7*2+$B$1");
    EXPECT_FALSE(cache.compile("=1+", 0, 0));
    a.reset();
    b.reset();
    EXPECT_TRUE(cache.compile("=A1*2+$B$1", 0, 2).formula);  // recompiled once the old one is gone
}

}  // namespace
}  // namespace xl::formula
