// The host's side of opening a book, without the file: the cells a reader hands the
// loader for 1,000,000 cells (50,000 rows; A:J numbers, K:T formulas filled down,
// K2 = A2*2+K1, as the open benchmark's file holds), and finish(), which builds the
// dependencies. BM_LoaderPlaceCells times the first, BM_LoaderFinish the second.

#include "xl/xl.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

using namespace xl;

namespace {

constexpr int32_t kRows = 50000;
constexpr int32_t kColumns = 10;  // of numbers, and as many of formulas

std::string letters(int32_t c)
{
    std::string s;
    for (; c > 0; c = (c - 1) / 26)
        s.insert(s.begin(), char('A' + (c - 1) % 26));
    return s;
}

// Fills the book as a reader does, row by row; formulas filled down a column are
// followers of the column's formula in row 2.
void place(WorkbookLoader& ld)
{
    const int s = ld.addWorksheet("Data");
    const automation::Variant cached(0.0);
    for (int32_t r = 1; r <= kRows; ++r) {
        for (int32_t c = 1; c <= kColumns; ++c)
            ld.setNumber(s, r, c, double(r * c % 977) + 0.5);
        for (int32_t c = kColumns + 1; c <= 2 * kColumns; ++c) {
            const std::string src = letters(c - kColumns), own = letters(c);
            if (r == 1)
                ld.setFormula(s, r, c, src + "1*2+1", cached);
            else if (r == 2)
                ld.setSharedFormulaMaster(s, r, c, c, src + "2*2+" + own + "1", cached);
            else
                ld.setSharedFormula(s, r, c, c, cached);
        }
    }
}

void BM_LoaderPlaceCells(benchmark::State& state)
{
    auto app = Application::create();
    int n = 0;
    for (auto _ : state) {
        auto book = app->Workbooks()->addEmpty("Placed" + std::to_string(++n) + ".xlsx", "/bench");
        {
            auto ld = book->loader();
            place(ld);
            state.PauseTiming();
            ld.finish();
        }
        book->Close(false);
        state.ResumeTiming();
    }
    state.counters["cells"] = 2.0 * kColumns * kRows;
}
BENCHMARK(BM_LoaderPlaceCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoaderFinish(benchmark::State& state)
{
    auto app = Application::create();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto book = app->Workbooks()->addEmpty("Finished" + std::to_string(++n) + ".xlsx", "/bench");
        std::optional<WorkbookLoader> ld(book->loader());
        place(*ld);
        state.ResumeTiming();
        ld->finish();
        state.PauseTiming();
        ld.reset();
        book->Close(false);
        state.ResumeTiming();
    }
    state.counters["formulas"] = double(kColumns) * kRows;
}
BENCHMARK(BM_LoaderFinish)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
