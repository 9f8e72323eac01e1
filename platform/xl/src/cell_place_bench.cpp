// What a drill asks of the host per cell it meets: the value, the display text, the
// formula (its shape where it has one) and the address, read through a one-cell Range
// per read (arg 0) or through a place (arg 1). The sheet is a column of numbers and a
// column of running totals over it, as a model's big blocks are.

#include "xl/xl.h"

#include <benchmark/benchmark.h>

using namespace xl;

namespace {

constexpr int32_t kRows = 100000;

WorksheetPtr runningTotals(const ApplicationPtr& app)
{
    auto book = app->Workbooks()->addEmpty("Totals.xlsx", "/bench");
    auto ld = book->loader();
    const int s = ld.addWorksheet("Sheet1");
    for (int32_t r = 1; r <= kRows; ++r) {
        ld.setNumber(s, r, 1, r % 7 + 1);
        if (r == 1)
            ld.setFormula(s, r, 2, "A1", automation::Variant(1.0));
        else if (r == 2)
            ld.setSharedFormulaMaster(s, r, 2, 0, "B1+A2", automation::Variant(double(r)));
        else
            ld.setSharedFormula(s, r, 2, 0, automation::Variant(double(r)));
    }
    ld.finish();
    return book->Worksheets()->worksheet(1);
}

void BM_ReadEveryCellAsADrillDoes(benchmark::State& state)
{
    auto app = Application::create();
    auto sheet = runningTotals(app);
    const bool byPlace = state.range(0) != 0;
    const auto all = sheet->Range("A1:B" + std::to_string(kRows));
    std::size_t chars = 0;
    for (auto _ : state) {
        for (auto it = all->begin(), end = all->end(); it != end; ++it) {
            if (byPlace) {
                const CellPlace cell = it.place();
                const auto c = cell.contents();
                benchmark::DoNotOptimize(c.value);
                chars += c.text.size() + cell.Address(false, false).size() + cell.sheetName().size();
                if (const FormulaShape shape = cell.formulaShape())
                    chars += shape.row();
                else
                    chars += cell.Formula().size();
            } else {
                const RangePtr cell = *it;
                const auto value = cell->Value();
                benchmark::DoNotOptimize(value);
                chars += cell->Text().toString().size();
                chars += cell->Address(false, false).size() + cell->Worksheet()->Name().size();
                if (const FormulaShape shape = cell->formulaShape())
                    chars += shape.row();
                else
                    chars += cell->Formula().toString().size();
            }
        }
    }
    benchmark::DoNotOptimize(chars);
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kRows);
}
BENCHMARK(BM_ReadEveryCellAsADrillDoes)->ArgName("byPlace")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A drill's value reads down a column formatted row by row (a report's subtotal and
// percentage rows among its amounts): every number is typed by its own row's style.
void BM_ReadValuesOfAColumnFormattedByRow(benchmark::State& state)
{
    constexpr int32_t kFormattedRows = 20000;
    auto app = Application::create();
    auto book = app->Workbooks()->addEmpty("Formats.xlsx", "/bench");
    {
        auto ld = book->loader();
        const int s = ld.addWorksheet("Sheet1");
        const StyleId styles[] = {ld.addStyle({"#,##0.00"}), ld.addStyle({"0%"}), ld.addStyle({"General"})};
        for (int32_t r = 1; r <= kFormattedRows; ++r)
            ld.setNumber(s, r, 1, r, styles[r % 3]);
        ld.finish();
    }
    auto sheet = book->Worksheets()->worksheet(1);
    for (auto _ : state)
        for (int32_t r = 1; r <= kFormattedRows; ++r)
            benchmark::DoNotOptimize(sheet->place(r, 1).Value());
    state.SetItemsProcessed(int64_t(state.iterations()) * kFormattedRows);
}
BENCHMARK(BM_ReadValuesOfAColumnFormattedByRow)->Unit(benchmark::kMillisecond);

}  // namespace
