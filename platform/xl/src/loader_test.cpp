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

namespace {

// A cell written again while loading keeps its last content, whatever was written
// before it in its column: numbers and formulas of a column in row order, then
// cells written over, an array formula over cells just given, a cached value for a
// formula just given, and an unreadable formula replaced and replacing.
TEST(Loader, CellsWrittenAgainKeepTheirLastContent)
{
    auto app = Application::create();
    auto book = app->Workbooks()->addEmpty("Again.xlsx", "/data");
    {
        auto ld = book->loader();
        const int s = ld.addWorksheet("Data");
        for (int r = 1; r <= 4; ++r) {
            ld.setNumber(s, r, 1, r);                              // A1:A4
            ld.setFormula(s, r, 2, "A" + std::to_string(r) + "*2");  // B1:B4, uncached
        }
        ld.setNumber(s, 8, 1, 8);          // after a gap
        ld.setFormula(s, 9, 2, "A8", Variant(0.0));
        ld.setText(s, 8, 1, "eight");      // over the number just given
        ld.setNumber(s, 12, 1, 1);
        ld.setNumber(s, 12, 1, 12);        // the same cell again
        ld.setNumber(s, 5, 2, 50);
        ld.setFormula(s, 6, 2, "A1+", Variant(1.0));  // unreadable
        ld.setFormula(s, 2, 1, "B1+100", Variant(0.0));  // over a number given before
        ld.setNumber(s, 3, 2, 30);                     // over a formula given before
        ld.setText(s, 4, 1, "four");
        ld.setArrayFormula(s, CellRect{1, 3, 2, 3}, "A1:A2*10");
        ld.setCachedValue(s, 2, 3, Variant(7.0));
        ld.setFormula(s, 6, 2, "A1+1", Variant(0.0));  // replaces the unreadable formula
        ld.setFormula(s, 7, 2, "A1+", Variant(3.0));
        ld.finish();
    }
    auto d = book->Worksheets()->worksheet("Data");
    auto formula = [&](const char* cell) { return d->Range(cell)->Formula().toString(); };
    EXPECT_EQ(formula("A1"), "1");
    EXPECT_EQ(formula("A2"), "=B1+100");
    EXPECT_EQ(formula("A4"), "four");
    EXPECT_EQ(formula("A5"), "");
    EXPECT_EQ(formula("A8"), "eight");
    EXPECT_EQ(formula("A12"), "12");
    EXPECT_EQ(formula("A13"), "");
    EXPECT_EQ(formula("B9"), "=A8");
    EXPECT_EQ(formula("B1"), "=A1*2");
    EXPECT_EQ(formula("B3"), "30");
    EXPECT_EQ(formula("B4"), "=A4*2");
    EXPECT_EQ(formula("B5"), "50");
    EXPECT_EQ(formula("B6"), "=A1+1");  // not the unreadable text it replaced
    EXPECT_EQ(formula("B7"), "=A1+");
    EXPECT_EQ(formula("C2"), "=A1:A2*10");
    EXPECT_EQ(d->Range("B1")->Value().toDouble(), 2);  // calculated: loaded without a value
    EXPECT_EQ(d->Range("A2")->Value().toDouble(), 102);
    EXPECT_EQ(d->Range("B4")->Value().errorCode(), automation::xlerr::Value);
    EXPECT_EQ(d->Range("B7")->Value().toDouble(), 3);  // loaded values stay
    EXPECT_EQ(d->Range("C2")->Value().toDouble(), 1020);  // the array reads A2's formula
}

}  // namespace

namespace {

// Cells off the grid are refused, with cells of the same columns waiting to be written.
TEST(Loader, CellsOffTheGridAreRefused)
{
    auto app = Application::create();
    auto book = app->Workbooks()->addEmpty("Edges.xlsx", "/data");
    {
        auto ld = book->loader();
        const int s = ld.addWorksheet("Data");
        ld.setNumber(s, 1, 1, 1);
        ld.setFormula(s, 2, 1, "A1*2", Variant(2.0));
        EXPECT_ANY_THROW(ld.setNumber(s, 0, 1, 5));
        EXPECT_ANY_THROW(ld.setNumber(s, 1, 0, 5));
        EXPECT_ANY_THROW(ld.setFormula(s, 0, 1, "1", Variant(1.0)));
        EXPECT_ANY_THROW(ld.setFormula(s, 1, 16385, "1", Variant(1.0)));
        EXPECT_ANY_THROW(ld.setFormula(s, 1, 0, "1", Variant(1.0)));
        EXPECT_ANY_THROW(ld.setArrayFormula(s, CellRect{1, 0, 1, 1}, "1"));
        ld.finish();
    }
    auto d = book->Worksheets()->worksheet("Data");
    EXPECT_EQ(d->Range("A2")->Formula().toString(), "=A1*2");
    d->Range("A1")->setValue(4.0);
    EXPECT_EQ(d->Range("A2")->Value().toDouble(), 8);
}

}  // namespace

namespace {

// Columns longer than the runs the loader and the engine gather go in piece by piece:
// every cell lands in its row and every formula listens to its cells.
TEST(Loader, LongColumnsGoInPieceByPiece)
{
    constexpr int kRows = 3000;
    auto app = Application::create();
    auto book = app->Workbooks()->addEmpty("Long.xlsx", "/data");
    {
        auto ld = book->loader();
        const int s = ld.addWorksheet("Data");
        ld.setSharedFormulaMaster(s, 1, 2, 0, "A1*2", Variant(0.0));
        for (int r = 1; r <= kRows; ++r) {
            ld.setNumber(s, r, 1, r);
            if (r > 1)
                ld.setSharedFormula(s, r, 2, 0, Variant(0.0));
        }
        ld.finish();
    }
    auto d = book->Worksheets()->worksheet("Data");
    for (int r : {1, 1024, 1025, 2048, 2049, kRows}) {
        const std::string a = "A" + std::to_string(r), b = "B" + std::to_string(r);
        EXPECT_EQ(d->Range(a)->Value().toDouble(), r);
        EXPECT_EQ(d->Range(b)->Formula().toString(), "=" + a + "*2");
        d->Range(a)->setValue(double(r + 1));
        EXPECT_EQ(d->Range(b)->Value().toDouble(), 2 * (r + 1)) << b;
    }
    EXPECT_EQ(d->Range("B1026")->Value().toDouble(), 0);  // its cell did not change
}

}  // namespace

namespace {

// A formula loaded without a value is calculated when the book is finished, and so is
// every loaded formula that reads it, through one cell or through a large area.
TEST(Loader, FormulasReadingAnUncalculatedOneAreCalculatedToo)
{
    auto app = Application::create();
    auto book = app->Workbooks()->addEmpty("Uncached.xlsx", "/data");
    {
        auto ld = book->loader();
        const int s = ld.addWorksheet("Data");
        ld.setNumber(s, 1, 1, 5);
        ld.setFormula(s, 2, 1, "A1*2", Variant());            // no value saved
        ld.setFormula(s, 1, 2, "SUM(A1:A100)", Variant(999.0));  // stale values
        ld.setFormula(s, 1, 3, "A2+1", Variant(999.0));
        ld.setFormula(s, 1, 4, "B1+C1", Variant(999.0));
        ld.finish();
    }
    auto data = book->Worksheets()->worksheet("Data");
    EXPECT_EQ(data->Range("A2")->Value().toDouble(), 10);
    EXPECT_EQ(data->Range("B1")->Value().toDouble(), 15);
    EXPECT_EQ(data->Range("C1")->Value().toDouble(), 11);
    EXPECT_EQ(data->Range("D1")->Value().toDouble(), 26);
}

}  // namespace
