#include "engine/model/kept_formula.h"
#include "engine/model/model_part.h"
#include "engine/model/model_test_support.h"

#include <xl/cell_place.h>

#include <gtest/gtest.h>

#include <string>

using namespace klv;
using automation::Variant;
using klv::test::HostTest;

namespace {

// An item of a shared formula keeps the host's shape instead of the text, and tells a
// change exactly as it would with the texts: the same text compiled anew is no change,
// and a move between a kept shape and a kept text (a reference to another book prints
// with the state of that book, so it is kept as text) compares the texts.
TEST_F(HostTest, AKeptShapeTellsChangesAsItsTextWould)
{
    cell("B1:B3")->setFormula(Variant("=A1*2"));
    auto p = rangePart("B2");
    std::vector<std::pair<std::string, std::string>> changes;
    p->FormulaChanged().connect([&](const std::string& o, const std::string& n) { changes.emplace_back(o, n); });
    ASSERT_TRUE(p->readFormula().shape());
    EXPECT_EQ(p->Formula(), "=A2*2");

    struct Step {
        const char* range;
        const char* formula;
        const char* change;  // "old -> new", or empty for none
    } steps[] = {
        {"B2", "=A2*2", ""},
        {"B2", "=[Other.xlsx]Sheet1!A1", "=A2*2 -> =[Other.xlsx]Sheet1!A1"},
        {"B2", "=[Other.xlsx]Sheet1!A1", ""},
        {"B1:B3", "=A1*2", "=[Other.xlsx]Sheet1!A1 -> =A2*2"},
        {"B2", "=A2*3", "=A2*2 -> =A2*3"},
        {"B2", "'=A2*3", ""},  // a text cell reading as the formula: the same text
    };
    for (const auto& s : steps) {
        changes.clear();
        cell(s.range)->setFormula(Variant(s.formula));
        p->Formula();
        const std::string told = changes.empty() ? "" : changes[0].first + " -> " + changes[0].second;
        EXPECT_EQ(told, s.change) << s.range << " given " << s.formula;
    }
    EXPECT_TRUE(trap.reports.empty());
}

// A slot keeps each formula in turn, from any kind to any other (texts either side of the
// longest one kept in place, shapes of two cells), and tells what it holds as KeptFormula's
// == would.
TEST_F(HostTest, AFormulaSlotKeepsEveryKindInTurn)
{
    cell("B1:B3")->setFormula(Variant("=A1*2"));
    const xl::FormulaShape b2 = xl::CellPlace::of(*cell("B2")).formulaShape();
    const xl::FormulaShape b3 = xl::CellPlace::of(*cell("B3")).formulaShape();
    ASSERT_TRUE(b2 && b3);
    const std::string inPlace(23, '7'), onHeap(24, '8');
    const KeptFormula formulas[] = {
        KeptFormula(std::string()), KeptFormula("12"),          KeptFormula(inPlace), KeptFormula(onHeap),
        KeptFormula(b2),            KeptFormula(b2),            KeptFormula(b3),      KeptFormula("=A2*2"),
        KeptFormula(b2),            KeptFormula(std::string()), KeptFormula(onHeap),  KeptFormula(b3),
        KeptFormula(inPlace),       KeptFormula(b3),
    };
    FormulaSlot slot;
    auto kind = FormulaSlot::Kind::Empty;
    for (const auto& kept : formulas) {
        slot.set(kind, kept);
        SCOPED_TRACE(kept.text());
        EXPECT_EQ(slot.text(kind), kept.text());
        EXPECT_TRUE(slot.get(kind) == kept);
        EXPECT_EQ(slot.empty(kind), kept.empty());
        for (const auto& other : formulas)
            EXPECT_EQ(slot.holds(kind, other), other == kept) << other.text();
    }
    slot.reset(kind);
    EXPECT_EQ(kind, FormulaSlot::Kind::Empty);
    EXPECT_TRUE(trap.reports.empty());
}

}  // namespace
