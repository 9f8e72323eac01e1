/*
 * Checks copying, moving and converting formulas by parsing at one cell, relocating, and printing
 * the result as seen from the destination. Pointer equality with the parsed formula shows when a
 * copy shares the compiled formula instead of making a new one.
 */
#include "formula/relocate.h"

#include "formula/parser.h"
#include "formula/printer.h"

#include <gtest/gtest.h>

namespace xl::formula {
namespace {

// Prints the formula as it reads from (row, column), so relative references show the cells they
// reach from there.
std::string at(const Formula& f, int32_t row, int32_t column)
{
    PrintOptions o;
    o.row = row;
    o.column = column;
    return printFormula(f, o);
}

TEST(Relocate, CopyKeepsOffsetsAndMarksOffGridReferences)
{
    // Parsed as standing in B2, which is row 1, column 1.
    auto f = parseFormula("=A1+$A$1+B$1+Sheet2!A1:B2", {RefStyle::A1, 1, 1}).formula;  // in B2
    auto down = copyFormula(f, 1, 1, 5, 3);                                              // to D6
    EXPECT_EQ(down, f);  // nothing fell off: the compiled formula is shared
    EXPECT_EQ(at(*down, 5, 3), "=C5+$A$1+D$1+Sheet2!C5:D6");
    // One row up from B2, the relative A1 lands on row -1 and the Sheet2 range loses a corner,
    // while $A$1 and the absolute row of B$1 are untouched.
    auto up = copyFormula(f, 1, 1, 0, 1);  // to B1
    EXPECT_NE(up, f);
    EXPECT_EQ(at(*up, 0, 1), "=#REF!+$A$1+B$1+Sheet2!#REF!");
    // Once #REF!, always #REF!: copying back does not bring the reference back.
    EXPECT_EQ(at(*copyFormula(up, 0, 1, 1, 1), 1, 1), "=#REF!+$A$1+B$1+Sheet2!#REF!");
    // The far edge of the grid.
    auto right = parseFormula("=B1", {RefStyle::A1, 0, 0}).formula;
    // B1 is one column right of the formula's cell, so from the last column it falls off the grid,
    // and from the one before it lands on the last column.
    EXPECT_EQ(at(*copyFormula(right, 0, 0, 0, MaxColumns - 1), 0, MaxColumns - 1), "=#REF!");
    EXPECT_EQ(at(*copyFormula(right, 0, 0, 0, MaxColumns - 2), 0, MaxColumns - 2), "=XFD1");
}

TEST(Relocate, MoveKeepsTheCellsReferredTo)
{
    auto f = parseFormula("=A1+$B$2+C:C", {RefStyle::A1, 4, 4}).formula;
    auto mixed = parseFormula("=$B1:C1", {RefStyle::A1, 0, 3}).formula;  // in D1
    // Copied two columns left, the relative C1 becomes A1 while $B1 stays, so the range prints as
    // A1:$B1.
    EXPECT_EQ(at(*copyFormula(mixed, 0, 3, 0, 1), 0, 1), "=A1:$B1");       // copied to B1
    // Moved from E5 to H11: every reference still names the same cells as before.
    auto moved = moveFormula(f, 4, 4, 10, 7);
    EXPECT_EQ(at(*moved, 10, 7), "=A1+$B$2+C:C");
}

TEST(Relocate, ConvertFormula)
{
    struct Case {
        const char* in;
        RefStyle from, to;
        std::optional<ReferenceType> type;
        const char* out;
    };
    // Relative to C3 (row 2, column 2).
    const Case cases[] = {
        {"=A1", RefStyle::A1, RefStyle::R1C1, std::nullopt, "=R[-2]C[-2]"},
        {"=R1C1+RC[1]", RefStyle::R1C1, RefStyle::A1, std::nullopt, "=$A$1+D3"},
        {"=A1+$B$2", RefStyle::A1, RefStyle::A1, ReferenceType::Absolute, "=$A$1+$B$2"},
        {"=A1+$B$2", RefStyle::A1, RefStyle::A1, ReferenceType::Relative, "=A1+B2"},
        {"=A1", RefStyle::A1, RefStyle::A1, ReferenceType::AbsoluteRowRelativeColumn, "=A$1"},
        {"=A1", RefStyle::A1, RefStyle::A1, ReferenceType::RelativeRowAbsoluteColumn, "=$A1"},
        {"=A1", RefStyle::A1, RefStyle::R1C1, ReferenceType::Absolute, "=R1C1"},
        {"=SUM(A:A)", RefStyle::A1, RefStyle::A1, ReferenceType::Absolute, "=SUM($A:$A)"},
        {"A1:B2", RefStyle::A1, RefStyle::A1, ReferenceType::Absolute, "$A$1:$B$2"},
        {"Sheet2!B5", RefStyle::A1, RefStyle::R1C1, std::nullopt, "Sheet2!R[2]C[-1]"},
    };
    // Every case converts relative to C3.
    for (const auto& c : cases)
        EXPECT_EQ(convertFormula(c.in, c.from, c.to, c.type, 2, 2).value_or("(none)"), c.out) << c.in;
    // Text that does not parse gives no result.
    EXPECT_FALSE(convertFormula("=1+", RefStyle::A1, RefStyle::R1C1, std::nullopt, 0, 0));
}

}  // namespace
}  // namespace xl::formula
