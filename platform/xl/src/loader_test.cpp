#include "xl/xl.h"

#include <gtest/gtest.h>

using namespace xl;
using automation::Variant;

namespace {

// A loaded book's formulas listen to what they read however their listeners were
// gathered: filled columns reading the same cells (one after the other), a sum over a
// few cells, cells out of row order, a filled column reading another sheet. Loaded
// values stay until a precedent changes; a formula overwritten lets go of its cells.
TEST(Loader, LoadedFormulasListenToWhatTheyRead)
{
    auto app = Application::create();
    auto book = app->Workbooks()->addEmpty("Runs.xlsx", "/data");
    {
        auto ld = book->loader();
        const int data = ld.addWorksheet("Data");
        const int other = ld.addWorksheet("Other");
        for (int r = 1; r <= 6; ++r)
            ld.setNumber(data, r, 1, r);
        ld.setSharedFormulaMaster(data, 1, 2, 0, "A1*2", Variant(0.0));
        ld.setSharedFormulaMaster(data, 1, 3, 1, "A1+B1", Variant(0.0));
        ld.setSharedFormulaMaster(other, 1, 1, 0, "Data!A1*10", Variant(0.0));
        for (int r = 2; r <= 6; ++r) {
            ld.setSharedFormula(data, r, 2, 0, Variant(0.0));
            ld.setSharedFormula(data, r, 3, 1, Variant(0.0));
            ld.setSharedFormula(other, r, 1, 0, Variant(0.0));
        }
        ld.setFormula(data, 1, 4, "SUM(A1:A3)", Variant(0.0));
        ld.setFormula(data, 2, 4, "A6+A2", Variant(0.0));
        ld.finish();
    }
    auto data = book->Worksheets()->worksheet("Data");
    auto other = book->Worksheets()->worksheet("Other");
    auto value = [](const WorksheetPtr& s, const char* cell) { return s->Range(cell)->Value().toDouble(); };
    data->Range("A2")->setValue(20.0);
    EXPECT_EQ(value(data, "B2"), 40);
    EXPECT_EQ(value(data, "C2"), 60);
    EXPECT_EQ(value(data, "D1"), 24);
    EXPECT_EQ(value(data, "D2"), 26);
    EXPECT_EQ(value(other, "A2"), 200);
    EXPECT_EQ(value(data, "B3"), 0);  // its precedent did not change
    data->Range("A6")->setValue(7.0);
    EXPECT_EQ(value(data, "C6"), 21);
    EXPECT_EQ(value(data, "D2"), 27);
    EXPECT_EQ(value(other, "A6"), 70);

    data->Range("C2")->setValue(1.0);
    data->Range("A2")->setValue(3.0);
    EXPECT_EQ(value(data, "B2"), 6);
    EXPECT_EQ(value(data, "C2"), 1);
    EXPECT_EQ(value(data, "D1"), 7);
}

}  // namespace
