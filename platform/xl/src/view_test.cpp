// What a view of the workbooks reads and hears: blocks of cells, the view events and
// the tracer arrows.

#include "xl/xl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace xl;
using automation::Variant;

namespace {

struct View : ::testing::Test {
    ApplicationPtr app = Application::create();
    WorkbookPtr wb = app->Workbooks()->Add();
    WorksheetPtr ws = wb->Worksheets()->worksheet(1);
};

// A block read in one call shows each cell as the one-cell members do.
TEST_F(View, ABlockReadsAsTheCellsDo)
{
    ws->Range("A1")->setValue(Variant(1234.5678));
    ws->Range("A1")->setNumberFormat("#,##0.00");
    ws->Range("B1")->setValue(Variant("text"));
    ws->Range("B2")->setFormula(Variant("=A1*2"));
    ws->Range("B2")->Font()->setBold(true);
    ws->Range("C1")->setFormula(Variant("=1/0"));
    ws->Range("C2")->setValue(Variant(true));
    ws->Range("C3")->setFormula(Variant("=\"\""));
    ws->Range("D1")->setValue(Variant(123456789.0));
    ws->Range("D1")->setColumnWidth(3);  // too narrow: "###"
    ws->Range("E2")->setValue(Variant(45000.0));
    ws->Range("E2")->setNumberFormat("d-mmm-yy");
    ws->Range("E2")->setColumnWidth(12);
    ws->Range("A3")->setNumberFormat("0%");  // styled but empty: left out
    ws->Range("F9")->setValue(Variant(7.0));  // outside the block
    ws->Range("A4:C4")->setFormulaArray(Variant("={10,20,30}"));  // members hold no cells

    CellBlock block;
    ws->readBlock({1, 1, 4, 5}, block);
    EXPECT_EQ(block.block, (CellRect{1, 1, 4, 5}));
    std::vector<std::string> seen;
    for (const auto& c : block.cells) {
        auto cell = ws->Cells(c.row, c.col);
        const std::string at = cell->Address(false, false);
        seen.push_back(at);
        EXPECT_EQ(Variant(c.text), cell->Text()) << at;
        EXPECT_EQ(c.value, cell->Value2()) << at;
        EXPECT_EQ(Variant(c.hasFormula), cell->HasFormula()) << at;
        ASSERT_LT(c.style, block.styles.size()) << at;
        EXPECT_EQ(Variant(block.styles[c.style].numberFormat), cell->NumberFormat()) << at;
        EXPECT_EQ(Variant(block.styles[c.style].bold), cell->Font()->Bold()) << at;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A1", "A4", "B1", "B2", "B4", "C1", "C2", "C3", "C4", "D1", "E2"}));

    // Spot checks of what the comparison above takes from the one-cell members.
    auto text = [&](int32_t row, int32_t col) {
        for (const auto& c : block.cells)
            if (c.row == row && c.col == col)
                return c.text;
        return std::string("(none)");
    };
    EXPECT_EQ(text(1, 1), "1,234.57");
    EXPECT_EQ(text(2, 2), "2469.136");  // General fitted to the column
    EXPECT_EQ(text(1, 3), "#DIV/0!");
    EXPECT_EQ(text(2, 3), "TRUE");
    EXPECT_EQ(text(3, 3), "");
    EXPECT_EQ(text(1, 4).find_first_not_of('#'), std::string::npos);
    EXPECT_EQ(text(2, 5), "15-Mar-23");
    EXPECT_EQ(text(4, 2), "20");
    EXPECT_EQ(text(4, 3), "30");

    // A block past the used area, or on an empty sheet, reads nothing; the buffer is refilled.
    ws->readBlock({100, 100, 130, 150}, block);
    EXPECT_TRUE(block.cells.empty());
    EXPECT_TRUE(block.styles.empty());
}

// Every view event, raised whatever EnableEvents says, once the change is done.
TEST_F(View, ViewsHearEveryChangeWithEventsSwitchedOff)
{
    std::vector<std::string> log;
    auto& ev = app->viewEvents;
    std::vector<automation::ScopedConnection> conns;
    conns.emplace_back(ev.cellsChanged.connect([&](const WorksheetPtr& s, const CellRect& r) {
        log.push_back("cells " + s->Name() + " " + s->Range(s->Cells(r.row1, r.col1), s->Cells(r.row2, r.col2))->Address(false, false));
    }));
    conns.emplace_back(ev.sheetCalculated.connect([&](const WorksheetPtr& s) { log.push_back("calculated " + s->Name()); }));
    conns.emplace_back(ev.layoutChanged.connect([&](const WorksheetPtr& s) { log.push_back("layout " + s->Name()); }));
    conns.emplace_back(ev.selectionChanged.connect([&](const SheetPtr& s) { log.push_back("selection " + s->Name()); }));
    conns.emplace_back(ev.sheetAdded.connect([&](const SheetPtr& s) { log.push_back("added " + s->Name()); }));
    conns.emplace_back(ev.sheetRenamed.connect(
        [&](const SheetPtr& s, const std::string& old) { log.push_back("renamed " + old + " " + s->Name()); }));
    conns.emplace_back(ev.sheetDeleting.connect([&](const SheetPtr& s) { log.push_back("deleting " + s->Name()); }));
    conns.emplace_back(ev.sheetShownOrHidden.connect([&](const SheetPtr& s) { log.push_back("visibility " + s->Name()); }));
    conns.emplace_back(ev.arrowsChanged.connect([&](const WorksheetPtr& s) { log.push_back("arrows " + s->Name()); }));
    conns.emplace_back(ev.bookClosing.connect([&](const WorkbookPtr& b) { log.push_back("closing " + b->Name()); }));
    app->setEnableEvents(false);
    ws->Range("A1")->setValue(Variant(2.0));  // nothing reads it yet: no recalculation
    ws->Range("B1")->setFormula(Variant("=A1*2"));

    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> heard;
    } cases[] = {
        {"a value", [&] { ws->Range("A1")->setValue(Variant(3.0)); }, {"calculated Sheet1", "cells Sheet1 A1"}},
        {"formulas", [&] { ws->Range("C1:C2")->setFormula(Variant("=B1")); },
         {"calculated Sheet1", "cells Sheet1 C1:C2"}},
        {"a clear", [&] { ws->Range("C1:C2")->ClearContents(); }, {"cells Sheet1 C1:C2"}},
        {"a format", [&] { ws->Range("A1")->setNumberFormat("0.0"); }, {"cells Sheet1 A1"}},
        {"bold", [&] { ws->Range("A1:A2")->Font()->setBold(true); }, {"cells Sheet1 A1:A2"}},
        {"hidden rows", [&] { ws->Rows(3)->setHidden(true); }, {"layout Sheet1"}},
        {"a width", [&] { ws->Columns(2)->setColumnWidth(20); }, {"layout Sheet1"}},
        {"a selection", [&] { ws->Range("B2")->Select(); }, {"selection Sheet1"}},
        {"arrows", [&] { ws->Range("B1")->ShowPrecedents(); }, {"arrows Sheet1"}},
        {"arrows cleared", [&] { ws->ClearArrows(); }, {"arrows Sheet1"}},
        {"a sheet added", [&] { wb->Worksheets()->Add(); }, {"added Sheet2"}},
        // Formulas find sheets by name: a rename, even to the same name, recalculates them.
        {"renamed", [&] { wb->Worksheets()->Item("Sheet2")->setName("Data"); },
         {"calculated Sheet1", "renamed Sheet2 Data"}},
        {"the same name", [&] { wb->Worksheets()->Item("Data")->setName("Data"); }, {"calculated Sheet1"}},
        {"hidden", [&] { wb->Worksheets()->Item("Data")->setVisible(false); }, {"visibility Data"}},
        {"deleted", [&] { wb->Worksheets()->Item("Data")->Delete(); }, {"deleting Data", "calculated Sheet1"}},
        {"closed", [&] { wb->Close(false); }, {"closing Book1"}},
    };
    for (auto& c : cases) {
        log.clear();
        c.act();
        EXPECT_EQ(log, c.heard) << c.what;
    }
}

// A handler that deletes the sheet or closes the book itself leaves nothing half done.
TEST_F(View, AHandlerMayDeleteOrCloseFirst)
{
    wb->Worksheets()->Add();
    auto deleting = app->viewEvents.sheetDeleting.connect([&](const SheetPtr& s) {
        if (s->isAlive())
            s->Delete();
    });
    wb->Worksheets()->Item(1)->Delete();
    EXPECT_EQ(wb->Worksheets()->Count(), 1);
    deleting.disconnect();
    auto closing = app->viewEvents.bookClosing.connect([&](const WorkbookPtr& b) { b->Close(false); });
    wb->Close(false);
    EXPECT_EQ(app->Workbooks()->Count(), 0);
}

// The traced cells and the arrows their traces give, levels and other sheets included.
TEST_F(View, TracerArrowsFollowTheFormulas)
{
    auto other = std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Add());
    other->setName("Input");
    ws->Range("A1")->setValue(Variant(1.0));
    ws->Range("A2")->setValue(Variant(2.0));
    ws->Range("B1")->setFormula(Variant("=SUM(A1:A2)"));
    ws->Range("C1")->setFormula(Variant("=B1*2"));
    other->Range("A1")->setValue(Variant(5.0));
    ws->Range("D1")->setFormula(Variant("=C1+Input!A1"));
    other->Range("B1")->setFormula(Variant("=Sheet1!A1"));

    ws->Range("D1")->ShowPrecedents();
    ws->Range("D1")->ShowPrecedents();
    ws->Range("A1")->ShowDependents();
    EXPECT_EQ(ws->precedentArrows(), (std::vector<TracedCell>{{1, 4, 2}}));
    EXPECT_EQ(ws->dependentArrows(), (std::vector<TracedCell>{{1, 1, 1}}));

    auto cell = [](int32_t r, int32_t c) { return CellRect{r, c, r, c}; };
    std::vector<TracerArrow> expected{
        {cell(1, 3), cell(1, 4), "", 1, false},          // C1 -> D1
        {std::nullopt, cell(1, 4), "Input!$A$1", 1, false},  // another sheet -> D1
        {cell(1, 2), cell(1, 3), "", 2, false},          // B1 -> C1
        {cell(1, 1), cell(1, 2), "", 1, true},           // A1 -> B1 (read through A1:A2)
        {cell(1, 1), std::nullopt, "Input!$B$1", 1, true},  // A1 -> another sheet
    };
    auto arrows = ws->tracerArrows();
    auto key = [](const TracerArrow& a) { return std::make_tuple(a.dependents, a.level, a.elsewhere, a.from ? a.from->col1 : 0); };
    std::sort(arrows.begin(), arrows.end(), [&](auto& x, auto& y) { return key(x) < key(y); });
    std::sort(expected.begin(), expected.end(), [&](auto& x, auto& y) { return key(x) < key(y); });
    EXPECT_EQ(arrows, expected);

    // A block read is drawn from the block.
    ws->ClearArrows();
    ws->Range("B1")->ShowPrecedents();
    EXPECT_EQ(ws->tracerArrows(), (std::vector<TracerArrow>{{CellRect{1, 1, 2, 1}, cell(1, 2), "", 1, false}}));

    // One level removed, then all.
    ws->Range("B1")->ShowPrecedents(true);
    EXPECT_TRUE(ws->precedentArrows().empty());
    EXPECT_TRUE(ws->tracerArrows().empty());
}

}  // namespace
