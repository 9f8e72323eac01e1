#include "xl/xl.h"

#include <automation/error.h>

#include <gtest/gtest.h>

using namespace xl;
using automation::Variant;

namespace {

// A sheet with one cell of each kind a place reads differently: typed numbers, texts,
// errors, formulas shared or not, array blocks, a formula kept as the file had it, a
// number too wide for its column, an empty cell.
struct PlaceBook {
    ApplicationPtr app = Application::create();
    WorkbookPtr book = app->Workbooks()->addEmpty("Places.xlsx", "/data");
    WorksheetPtr ws;

    PlaceBook()
    {
        {
            auto ld = book->loader();
            const int s = ld.addWorksheet("My Sheet");
            ld.setFormula(s, 9, 1, "SUM(1,,", Variant(0.0));  // unreadable: kept as the file had it
            ld.setSharedFormulaMaster(s, 1, 6, 0, "B1*2", Variant(0.0));
            ld.setSharedFormula(s, 2, 6, 0, Variant(0.0));
            ld.finish();
        }
        ws = book->Worksheets()->worksheet("My Sheet");
        ws->Range("B1")->setValue(Variant(1234.5));
        ws->Range("B2")->setValue(Variant(45000.0));
        ws->Range("B2")->setNumberFormat("yyyy-mm-dd");
        ws->Range("B3")->setValue(Variant(12.25));
        ws->Range("B3")->setNumberFormat("$#,##0.00");
        ws->Range("B4")->setValue(Variant(std::string("text")));
        ws->Range("B5")->setValue(Variant(true));
        ws->Range("B6")->setValue(Variant::error(automation::xlerr::NA));
        ws->Range("B7")->setValue(Variant(123456789012.0));
        ws->Range("B7")->setNumberFormat("0.00");
        ws->Range("B:B")->setColumnWidth(8);
        ws->Range("C1")->setFormula(Variant("=B1/0"));
        ws->Range("C2")->setFormula(Variant("=B2+B3"));
        ws->Range("C3")->setFormula(Variant("=[Other.xlsx]Sheet1!A1+1"));
        ws->Range("D1:E2")->setFormulaArray(Variant("=B1:C2*2"));
        ws->Calculate();
    }
    CellPlace place(const char* at) const { return CellPlace::of(*ws->Range(at)); }
};

void expectSameVariant(const Variant& got, const Variant& want, const std::string& what)
{
    EXPECT_EQ(got.type(), want.type()) << what;
    EXPECT_TRUE(got == want) << what << ": " << got.toString() << " vs " << want.toString();
}

// Every read of a place gives what a Range of the same cell gives.
TEST(CellPlace, ReadsWhatARangeOfTheCellReads)
{
    PlaceBook b;
    b.ws->Range("C2")->Select();  // R1C1 addresses count from the active cell
    for (const char* at : {"B1", "B2", "B3", "B4", "B5", "B6", "B7", "C1", "C2", "C3", "D1", "E2", "F1", "F2", "A9",
                           "Z99"}) {
        SCOPED_TRACE(at);
        const auto range = b.ws->Range(at);
        const CellPlace cell = CellPlace::of(*range);
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell.alive());
        expectSameVariant(cell.Value(), range->Value(), "Value");
        expectSameVariant(cell.Value2(), range->Value2(), "Value2");
        EXPECT_EQ(cell.Text(), range->Text().toString());
        const auto both = cell.contents();
        expectSameVariant(both.value, range->Value(), "contents().value");
        EXPECT_EQ(both.text, range->Text().toString());
        EXPECT_EQ(cell.HasFormula(), range->HasFormula().toBool());
        EXPECT_EQ(cell.Formula(), range->Formula().toString());
        EXPECT_TRUE(cell.formulaShape() == range->formulaShape());
        for (bool rowAbs : {false, true})
            for (bool colAbs : {false, true})
                for (auto style : {xlA1, xlR1C1})
                    for (bool external : {false, true})
                        EXPECT_EQ(cell.Address(rowAbs, colAbs, style, external),
                                  range->Address(rowAbs, colAbs, style, external));
        EXPECT_EQ(cell.sheetName(), "My Sheet");
        EXPECT_EQ(cell.bookName(), b.book->Name());
        EXPECT_EQ(cell.bookPath(), b.book->Path());
        EXPECT_EQ(cell.Worksheet(), range->Worksheet());
        EXPECT_EQ(cell.Workbook(), b.book);
        const auto again = cell.range();
        EXPECT_EQ(again->areas(), range->areas());
        EXPECT_EQ(again->sheetData(), range->sheetData());
    }
    // The kinds above are what the table means to cover.
    EXPECT_TRUE(b.place("B2").Value().isDate());
    EXPECT_EQ(b.place("B3").Value().type(), automation::VarType::Currency);
    EXPECT_EQ(b.place("B7").Text().substr(0, 1), "#");
    EXPECT_TRUE(b.place("F2").formulaShape());
    EXPECT_FALSE(b.place("C3").formulaShape());
    EXPECT_EQ(b.place("A9").Formula(), "=SUM(1,,");
    EXPECT_TRUE(b.place("E2").HasFormula());  // a member of an array block
}

// A place tells, without rendering, where Text shows its number in General as the number
// itself; where it says so, Text reads back as a number.
TEST(CellPlace, ShowsGeneralNumberWhereTextIsTheNumber)
{
    PlaceBook b;
    const Variant none;
    struct Case {
        Variant value;
        const char* format;
        double width;
        bool shows;
    } cases[] = {
        {Variant(1234.5), "General", 8.43, true},
        {Variant(0.0), "General", 6, true},
        {Variant(-123456789.0), "General", 6, true},    // "-1E+08"
        {Variant(-123456789.0), "General", 5.99, false},  // "#####"
        {Variant(-9.9e89), "General", 6, true},
        {Variant(1.5e-85), "General", 6, true},
        {Variant(9.99995e-100), "General", 20, false},  // no form of it fits
        {Variant(-1e200), "General", 20, false},        // three exponent digits: rendered
        {Variant(0.5), "0%", 20, false},
        {Variant(45000.0), "m/d/yy", 20, false},
        {Variant(1234.0), "@", 20, false},
        {Variant(std::string("'12")), "General", 20, false},  // text
        {Variant(true), "General", 20, false},
        {Variant::error(automation::xlerr::NA), "General", 20, false},
        {none, "General", 20, false},
    };
    for (const auto& c : cases) {
        const auto range = b.ws->Range("H1");
        range->setNumberFormat(c.format);
        range->setValue(c.value);
        b.ws->Range("H:H")->setColumnWidth(c.width);
        const CellPlace cell = CellPlace::of(*range);
        const std::string what = c.value.toString() + " as " + c.format + " in " + std::to_string(c.width);
        EXPECT_EQ(cell.showsGeneralNumber(), c.shows) << what;
        double shown = 0;
        if (cell.showsGeneralNumber())
            EXPECT_TRUE(automation::parseNumber(cell.Text(), shown)) << what << " shows " << cell.Text();
    }
    // A book whose styles all show numbers as General.
    const auto plain = b.app->Workbooks()->Add()->Worksheets()->worksheet(1);
    plain->Range("A1")->setValue(Variant(1.5));
    EXPECT_TRUE(CellPlace::of(*plain->Range("A1")).showsGeneralNumber());
}

// A place is one cell: a block or several areas give none; a range's enumeration gives
// each cell's place in its order without making a range per cell.
TEST(CellPlace, OnlyOneCellIsAPlace)
{
    PlaceBook b;
    for (const char* at : {"B1:B2", "B1,C1", "B:B", "3:3"})
        EXPECT_FALSE(CellPlace::of(*b.ws->Range(at))) << at;
    EXPECT_FALSE(CellPlace());

    const auto block = b.ws->Range("B1:C2,E5");
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (auto it = block->begin(), end = block->end(); it != end; ++it) {
        const CellPlace p = it.place();
        EXPECT_TRUE(p == CellPlace::of(**it));
        seen.emplace_back(p.row(), p.column());
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {1, 3}, {2, 2}, {2, 3}, {5, 5}}));

    EXPECT_TRUE(b.ws->place(7, 2) == b.place("B7"));
    EXPECT_TRUE(b.ws->place(kMaxRows, kMaxColumns) == b.place("XFD1048576"));
    for (auto [row, col] : {std::pair{0, 1}, {1, 0}, {kMaxRows + 1, 1}, {1, kMaxColumns + 1}})
        EXPECT_THROW(b.ws->place(row, col), automation::AutomationError) << row << "," << col;
}

// A column's reads start from the block it read or wrote last. Every write below splits,
// joins or retypes the block just read; after each, every cell reads what was written,
// the cell written first, then down the column, back up and skipping about.
TEST(CellPlace, ColumnReadsFollowItsWrites)
{
    PlaceBook b;
    constexpr int32_t kRows = 12, kColumn = 8;  // H1:H12
    struct Write {
        int32_t row;
        Variant value;        // Empty: cleared
        const char* formula;  // or a formula giving `value`
    };
    const Variant x(std::string("x"));
    const Write writes[] = {
        {3, Variant(1.0), nullptr},   {4, Variant(2.0), nullptr},  {5, Variant(3.0), nullptr},
        {4, x, nullptr},              {1, Variant(true), nullptr}, {12, Variant(7.0), "=3+4"},
        {11, Variant(6.0), "=2*3"},   {5, Variant(), nullptr},     {4, Variant(9.0), "=4+5"},
        {2, Variant::error(automation::xlerr::NA), nullptr},      {3, Variant(), nullptr},
        {12, Variant(5.0), nullptr}, {6, x, nullptr},             {4, Variant(), nullptr},
    };
    std::vector<Variant> want(kRows + 1);
    std::vector<bool> formula(kRows + 1, false);
    auto check = [&](int32_t row) {
        const CellPlace cell = b.ws->place(row, kColumn);
        expectSameVariant(cell.Value(), want[row], "H" + std::to_string(row));
        EXPECT_EQ(cell.HasFormula(), formula[row]) << "H" << row;
        EXPECT_EQ(bool(cell.formulaShape()), formula[row]) << "H" << row;
    };
    for (const Write& w : writes) {
        check(w.row);  // the column's last read is the cell written next
        const auto cell = b.ws->Cells(w.row, kColumn);
        if (w.formula)
            cell->setFormula(Variant(w.formula));
        else if (w.value.isEmpty())
            cell->ClearContents();
        else
            cell->setValue(w.value);
        b.ws->Calculate();
        want[w.row] = w.value;
        formula[w.row] = w.formula != nullptr;
        SCOPED_TRACE(std::string("after writing H") + std::to_string(w.row));
        check(w.row);
        for (int32_t row = 1; row <= kRows; ++row)
            check(row);
        for (int32_t row = kRows; row >= 1; --row)
            check(row);
        for (int32_t row : {7, 2, 11, 1, 12, 4, 5, 3})
            check(row);
    }
}

// Number formats and the type a number so formatted reads as.
const struct FormatType {
    const char* format;
    automation::VarType type;
} kFormatTypes[] = {{"yyyy-mm-dd", automation::VarType::Date},
                    {"$#,##0.00", automation::VarType::Currency},
                    {"0.00", automation::VarType::Double},
                    {"General", automation::VarType::Double}};

// A book read before any style formats its numbers types a number as soon as one does.
TEST(CellPlace, NumberTypedOnceItsFormatIsSet)
{
    ApplicationPtr app = Application::create();
    WorksheetPtr ws = app->Workbooks()->Add()->Worksheets()->worksheet(1);
    ws->Range("A1")->setValue(Variant(45000.0));
    ASSERT_EQ(ws->place(1, 1).Value().type(), automation::VarType::Double);
    for (const auto& c : kFormatTypes) {
        ws->Range("A1")->setNumberFormat(c.format);
        EXPECT_EQ(ws->place(1, 1).Value().type(), c.type) << c.format;
        EXPECT_EQ(ws->Range("A1")->Value().type(), c.type) << c.format;
        EXPECT_EQ(ws->place(1, 1).Value2().type(), automation::VarType::Double) << c.format;
    }
}

// A column formatted row by row: each number reads typed by its own row's format, read
// down and up, and again after one row's format changed.
TEST(CellPlace, NumbersTypedByTheirOwnRowsFormat)
{
    ApplicationPtr app = Application::create();
    WorksheetPtr ws = app->Workbooks()->Add()->Worksheets()->worksheet(1);
    constexpr int32_t kRows = 40;
    std::vector<automation::VarType> want(kRows + 1);
    for (int32_t r = 1; r <= kRows; ++r) {
        const auto& f = kFormatTypes[(r * 7 / 3) % 4];  // runs of one and of several rows
        ws->Cells(r, 3)->setValue(Variant(40000.0 + r));
        ws->Cells(r, 3)->setNumberFormat(f.format);
        want[r] = f.type;
    }
    auto check = [&] {
        for (int32_t r = 1; r <= kRows; ++r)
            EXPECT_EQ(ws->place(r, 3).Value().type(), want[r]) << "row " << r;
        for (int32_t r = kRows; r >= 1; --r)
            EXPECT_EQ(ws->place(r, 3).Value().type(), want[r]) << "row " << r;
    };
    check();
    ws->Cells(20, 3)->setNumberFormat("yyyy-mm-dd");
    want[20] = automation::VarType::Date;
    ws->Range("C30:C32")->setNumberFormat("$#,##0.00");
    want[30] = want[31] = want[32] = automation::VarType::Currency;
    check();
}

// A place of a sheet deleted, or of a book closed, raises as a Range of it does, and is
// never taken for a cell of a sheet made since.
TEST(CellPlace, DeadSheetRaisesDisconnected)
{
    for (bool closeBook : {false, true}) {
        SCOPED_TRACE(closeBook ? "book closed" : "sheet deleted");
        PlaceBook b;
        b.book->Worksheets()->Add();  // a sheet is left when the first is deleted
        const CellPlace cell = b.place("B1");
        const auto sheetData = cell.sheetData();
        if (closeBook)
            b.book->Close(false);
        else
            b.ws->Delete();
        EXPECT_FALSE(cell.alive());
        auto raisesDisconnected = [](auto&& read) {
            try {
                read();
            } catch (const automation::AutomationError& e) {
                return e.number() == err::ObjectDisconnected;
            }
            return false;
        };
        EXPECT_TRUE(raisesDisconnected([&] { (void)cell.Value(); }));
        EXPECT_TRUE(raisesDisconnected([&] { (void)cell.Text(); }));
        EXPECT_TRUE(raisesDisconnected([&] { (void)cell.contents(); }));
        EXPECT_TRUE(raisesDisconnected([&] { (void)cell.HasFormula(); }));
        EXPECT_TRUE(raisesDisconnected([&] { (void)cell.Formula(); }));
        EXPECT_TRUE(raisesDisconnected([&] { (void)cell.formulaShape(); }));
        EXPECT_TRUE(raisesDisconnected([&] { (void)cell.showsGeneralNumber(); }));
        EXPECT_TRUE(raisesDisconnected([&] { (void)cell.Address(); }));
        EXPECT_TRUE(raisesDisconnected([&] { (void)cell.sheetName(); }));
        EXPECT_TRUE(raisesDisconnected([&] { (void)cell.bookName(); }));
        EXPECT_TRUE(raisesDisconnected([&] { (void)cell.Worksheet(); }));
        // The range is made; it raises when used.
        const auto range = cell.range();
        EXPECT_TRUE(raisesDisconnected([&] { (void)range->Value(); }));
        EXPECT_EQ(cell.sheetData(), sheetData);  // still held: no new sheet can take its address
    }
}

}  // namespace
