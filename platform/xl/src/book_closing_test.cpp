// Closing a book lets go of every listener its formulas held, in its own sheets and
// in the other open books, so that later changes there reach only live formulas.

#include "xl/application.h"
#include "xl/range.h"
#include "xl/workbook.h"
#include "xl/workbooks.h"
#include "xl/worksheet.h"
#include "xl/sheets.h"

#include "src/store.h"

#include <gtest/gtest.h>

using automation::Variant;
using namespace xl;

TEST(BookClosing, LeavesNoListenerInTheBooksItRead)
{
    auto app = Application::create();
    auto source = app->Workbooks()->Add();
    auto src = source->Worksheets()->worksheet(1);
    src->Range("A1")->setValue(3.0);
    src->Range("B1")->setFormula(Variant("=A1+1"));
    {
        auto reader = app->Workbooks()->Add();
        auto ws = reader->Worksheets()->worksheet(1);
        ws->Range("A1")->setFormula(Variant("=[" + source->Name() + "]Sheet1!A1*2"));
        ws->Range("A2")->setFormula(Variant("=A1+[" + source->Name() + "]Sheet1!B1"));
        ws->Range("A3")->setFormula(Variant("=A2*A1"));
        EXPECT_EQ(ws->Range("A3")->Value().toDouble(), 60);
        reader->Close(false);
    }
    // The closed book's cells are gone; changes in the source recalculate only its own.
    src->Range("A1")->setValue(5.0);
    EXPECT_EQ(src->Range("B1")->Value().toDouble(), 6);
    app->CalculateFull();
    EXPECT_EQ(src->Range("B1")->Value().toDouble(), 6);
}

// A closed book's chart sheets are freed with it: the chart keeps only a weak link back
// to the sheet that owns it.
TEST(BookClosing, FreesItsChartSheets)
{
    auto app = Application::create();
    std::weak_ptr<detail::SheetData> sheet;
    std::weak_ptr<detail::ChartData> chart;
    {
        auto book = app->Workbooks()->Add();
        book->Charts()->Add();
        for (const auto& s : book->data()->sheets)
            if (s->isChart) {
                sheet = s;
                chart = s->chart;
            }
        ASSERT_FALSE(sheet.expired());
        book->Close(false);
    }
    EXPECT_TRUE(sheet.expired());
    EXPECT_TRUE(chart.expired());
}
