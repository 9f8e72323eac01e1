// Reading the levels of precedent arrows that a range's cell shows.

#include "xl/tracer_arrows.h"
#include "xl/xl.h"

#include <gtest/gtest.h>

namespace {

TEST(TracerArrows, LevelsFollowShowAndRemove)
{
    auto app = xl::Application::create();
    auto ws = app->Workbooks()->Add()->Worksheets()->worksheet(1);
    ws->Range("A1")->setFormula(automation::Variant("=B1"));
    EXPECT_EQ(xl::precedentArrowLevel(*ws->Range("A1")), 0);
    ws->Range("A1")->ShowPrecedents();
    ws->Range("A1")->ShowPrecedents();
    EXPECT_EQ(xl::precedentArrowLevel(*ws->Range("A1")), 2);
    EXPECT_EQ(xl::precedentArrowLevel(*ws->Range("B1")), 0);
    ws->Range("A1")->ShowPrecedents(true);
    EXPECT_EQ(xl::precedentArrowLevel(*ws->Range("A1")), 1);
    ws->ClearArrows();
    EXPECT_EQ(xl::precedentArrowLevel(*ws->Range("A1")), 0);
}

}  // namespace
