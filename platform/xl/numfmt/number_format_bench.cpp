/*
 * Measures formatting throughput for a handful of common format codes, each iteration rendering
 * 1000 stepped values and reporting them as items processed. Most runs share formatColumn, which
 * looks the format up by code on every value, so the cache lookup is timed together with the
 * rendering. One run times fitting General output to a narrow column width, and one times
 * compiling a four-section code with no cache.
 */
#include "numfmt/number_format.h"

#include "numfmt/column_fit.h"

#include <benchmark/benchmark.h>

using namespace xl::numfmt;

namespace {

// A column of values formatted as a workbook would ask: the format looked up by code each time.
void formatColumn(benchmark::State& state, const char* code, double start, double step) {
    for (auto _ : state) {
        double v = start;
        // Each value adds `step` to the one before, so a run covers a spread of magnitudes rather
        // than one repeated value.
        for (int i = 0; i < 1000; ++i) {
            std::string text = NumberFormat::get(code).format(v);
            benchmark::DoNotOptimize(text);
            v += step;
        }
    }
    // Counting 1000 items per iteration makes the report read as values per second, not columns
    // per second.
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_General(benchmark::State& s) { formatColumn(s, "General", 0.123, 1.37); }
void BM_Fixed(benchmark::State& s) { formatColumn(s, "#,##0.00", -5000.5, 13.7); }
void BM_Accounting(benchmark::State& s) {
    formatColumn(s, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)", -5000.5, 13.7);
}
void BM_Percent(benchmark::State& s) { formatColumn(s, "0.0%", 0.001, 0.0137); }
void BM_Date(benchmark::State& s) { formatColumn(s, "m/d/yyyy", 40000, 1); }
void BM_DateTime(benchmark::State& s) { formatColumn(s, "dddd, mmmm d, yyyy h:mm AM/PM", 40000.1, 1.37); }
void BM_Fraction(benchmark::State& s) { formatColumn(s, "# ?\?/??", 0.01, 0.137); }

void BM_GeneralNarrowColumn(benchmark::State& state) {
    const NumberFormat& g = NumberFormat::general();
    for (auto _ : state) {
        double v = 123456.789;
        for (int i = 0; i < 1000; ++i) {
            std::string text = fitToWidth(g, Value::fromNumber(v), 8.43);
            benchmark::DoNotOptimize(text);
            // Each value grows by 1% from 123456.789, so the text that has to fit in the 8.43-wide
            // column changes as the loop goes on.
            v *= 1.01;
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_CompileUncached(benchmark::State& state) {
    for (auto _ : state) {
        // The format is constructed directly instead of through get, so every iteration compiles
        // the code again.
        NumberFormat f("#,##0.00_);[Red](#,##0.00);\"-\";@");
        benchmark::DoNotOptimize(f);
    }
}

}  // namespace

BENCHMARK(BM_General);
BENCHMARK(BM_Fixed);
BENCHMARK(BM_Accounting);
BENCHMARK(BM_Percent);
BENCHMARK(BM_Date);
BENCHMARK(BM_DateTime);
BENCHMARK(BM_Fraction);
BENCHMARK(BM_GeneralNarrowColumn);
BENCHMARK(BM_CompileUncached);
