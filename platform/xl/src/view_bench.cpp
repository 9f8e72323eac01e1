// What a spreadsheet window costs the host: reading the 50 x 30 cells it shows after
// each scroll, on a sheet of numbers in several formats, texts and formulas. Formats
// go by column with every seventh row in another one (a model's subtotal rows), and
// a worst case changes the format from each row to the next.

#include "xl/xl.h"

#include <benchmark/benchmark.h>

using namespace xl;

namespace {

constexpr int32_t kRows = 5000, kColumns = 60;

WorkbookPtr filledBook(const ApplicationPtr& app, bool formatPerRow = false)
{
    auto book = app->Workbooks()->addEmpty("View.xlsx", "/bench");
    auto ld = book->loader();
    const int s = ld.addWorksheet("Sheet1");
    const StyleId styles[] = {0, ld.addStyle({"#,##0.00"}), ld.addStyle({"0%"}), ld.addStyle({"d-mmm-yy"}),
                              ld.addStyle({"$#,##0.00;[Red]($#,##0.00)", true})};
    for (int32_t r = 1; r <= kRows; ++r)
        for (int32_t c = 1; c <= kColumns; ++c) {
            const StyleId st = formatPerRow ? styles[(r + c) % 5] : r % 7 == 0 ? styles[4] : styles[c % 4];
            switch (c % 4) {
            case 0:
                ld.setText(s, r, c, "Label " + std::to_string(r), st);
                break;
            case 3:
                ld.setFormula(s, r, c, "A" + std::to_string(r) + "*2", automation::Variant(double(r) * 2.5), st);
                break;
            default:
                ld.setNumber(s, r, c, r * 1.25 + c, st);
            }
        }
    ld.finish();
    return book;
}

// Scrolling down a page at a time; the block's buffers are reused, as a view keeps them.
void BM_ReadA50By30WindowAfterAScroll(benchmark::State& state)
{
    auto app = Application::create();
    auto sheet = filledBook(app, state.range(0) != 0)->Worksheets()->worksheet(1);
    CellBlock block;
    int32_t top = 1;
    for (auto _ : state) {
        sheet->readBlock({top, 1, top + 49, 30}, block);
        benchmark::DoNotOptimize(block.cells.data());
        top = top + 50 > kRows - 50 ? 1 : top + 50;
    }
    state.counters["cells"] = double(block.cells.size());
}
BENCHMARK(BM_ReadA50By30WindowAfterAScroll)->ArgName("formatPerRow")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first window a new view reads: number formats compiled, buffers allocated.
void BM_ReadTheFirstWindow(benchmark::State& state)
{
    auto app = Application::create();
    auto sheet = filledBook(app)->Worksheets()->worksheet(1);
    for (auto _ : state) {
        CellBlock block;
        sheet->readBlock({1, 1, 50, 30}, block);
        benchmark::DoNotOptimize(block.cells.data());
    }
}
BENCHMARK(BM_ReadTheFirstWindow)->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
