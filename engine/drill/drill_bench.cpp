// Find inputs and drill down over generated models whose precedents reach a given
// number of cells through chains and ranges, as running totals over blocks of inputs
// do, on a warm heap; and the three runs over big models saved and opened again, each
// in a process of its own. Reported as analysed items per second; the time per item
// should not grow with the model.

#include "engine/drill/big_model_bench_support.h"
#include "engine/drill/drill_down.h"
#include "engine/errortrap/trap.h"

#include <xl/xl.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace klv;
using namespace klv::bench;

// Sheet "Calc" holds `chains` columns of running totals, each `length` cells long:
//   Calc!X(i) = X(i-1) + SUM(Data!X(9i-8):X(9i+1))
// whose blocks of ten inputs on sheet "Data" overlap by one cell, so that every
// chain also meets items it has seen. Calc!A1 of sheet "Top" adds up the chains' ends.
// 1,001 items per chain (100 totals, 901 inputs); the number of chains sets the size.
struct Model {
    xl::ApplicationPtr app;
    xl::RangePtr start;

    explicit Model(int32_t items)
    {
        const int32_t length = 100;
        const int32_t chains = std::max(1, (items + 10 * length) / (10 * length + 1));
        app = xl::Application::create();
        auto book = app->Workbooks()->addEmpty("Model.xlsx", "/generated");
        {
            auto ld = book->loader();
            const int32_t top = ld.addWorksheet("Top");
            const int32_t calc = ld.addWorksheet("Calc");
            const int32_t data = ld.addWorksheet("Data");
            std::string sum;
            for (int32_t c = 1; c <= chains; ++c) {
                const std::string col = column(c);
                for (int32_t r = 1; r <= 9 * length + 1; ++r)
                    ld.setNumber(data, r, c, r % 7 + 1);
                for (int32_t i = 1; i <= length; ++i) {
                    std::string f = "SUM(Data!" + col + std::to_string(9 * i - 8) + ":" + col + std::to_string(9 * i + 1) + ")";
                    if (i > 1)
                        f = col + std::to_string(i - 1) + "+" + f;
                    ld.setFormula(calc, i, c, f, automation::Variant(1.0));
                }
                sum += (sum.empty() ? "" : "+") + std::string("Calc!") + col + std::to_string(length);
            }
            ld.setFormula(top, 1, 1, sum, automation::Variant(1.0));
            ld.finish();
        }
        start = book->Worksheets()->worksheet("Top")->Range("A1");
    }
};

struct QuietTrap {
    QuietTrap()
    {
        trk::engineTrap().handleError = [](int32_t, const std::string&, const std::string&, const std::string&,
                                           const std::string&, int32_t) { return 0; };
    }
};

template <class Run>
void drillBench(benchmark::State& state, Run run)
{
    static QuietTrap quiet;
    Model model(static_cast<int32_t>(state.range(0)));
    auto drill = std::make_shared<DrillDown>();
    drill->setDrillOptions(std::make_shared<klv::DrillOptions>());
    int64_t items = 0;
    for (auto _ : state) {
        drill->setStartUnderlyingObject(model.start);
        run(*drill);
        items += static_cast<int64_t>(drill->result()->size());
    }
    state.SetItemsProcessed(items);
    state.counters["items"] = static_cast<double>(drill->result()->size());
}

void BM_FindInputs(benchmark::State& state)
{
    drillBench(state, [](DrillDown& d) { d.FindInputs(); });
}

void BM_DrillHereFullDepth(benchmark::State& state)
{
    drillBench(state, [](DrillDown& d) {
        d.setMaximumDepth(0);
        d.DrillHere();
    });
}

BENCHMARK(BM_FindInputs)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrillHereFullDepth)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// ---- Big models, each measured in a process of its own ------------------------------------
//
// The big model of big_model_bench_support.h, saved through the host and opened again.
//
// Each measurement runs in a new process (fork) on a fresh heap: open the file, run the
// drill from the last cell, and report both times, the items reached and the peak
// resident memory of the process. The drill's time is the benchmark's time; the ratio to
// the open, the items per second and the bytes per item (the rise of the peak over the
// memory after the open) are counters.

namespace fs = std::filesystem;

enum BigRun : int64_t { kBigInputs, kBigDrillDown, kBigTraceError };

struct BigFigures {
    double openSeconds = 0;
    double drillSeconds = 0;
    double drillCpuSeconds = 0;  // the process's own processor time, less sensitive to a busy machine
    double items = 0;
    double residentAfterOpenMB = 0;
    double peakMB = 0;
    bool ok = false;
};

BigFigures measureBig(const std::string& path, int64_t cells, BigRun run)
{
    static QuietTrap quiet;
    BigFigures f;
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    auto app = xl::Application::create();
    auto book = app->Workbooks()->Open(path, {}, true);
    const auto t1 = Clock::now();
    f.residentAfterOpenMB = residentMB("VmRSS:");
    auto drill = std::make_shared<DrillDown>();
    drill->setDrillOptions(std::make_shared<klv::DrillOptions>());
    drill->setStartUnderlyingObject(book->Worksheets()->worksheet("Calc")->Range("B" + std::to_string(cells / 4)));
    const double cpu0 = cpuSeconds();
    const auto t2 = Clock::now();
    if (run == kBigInputs)
        drill->FindInputs();
    else if (run == kBigTraceError)
        drill->TraceError();
    else {
        drill->setMaximumDepth(0);
        drill->DrillHere();
    }
    const auto t3 = Clock::now();
    f.drillCpuSeconds = cpuSeconds() - cpu0;
    f.openSeconds = std::chrono::duration<double>(t1 - t0).count();
    f.drillSeconds = std::chrono::duration<double>(t3 - t2).count();
    f.items = static_cast<double>(drill->result()->size());
    f.peakMB = residentMB("VmHWM:");
    f.ok = true;
    return f;
}

void BM_BigModel(benchmark::State& state)
{
    const int64_t cells = state.range(0);
    const auto run = static_cast<BigRun>(state.range(1));
    const std::string& path = bigModel(cells, run == kBigTraceError);
    BigFigures f;
    for (auto _ : state) {
        f = measureInChild<BigFigures>([&] { return measureBig(path, cells, run); });
        if (!f.ok) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        state.SetIterationTime(f.drillSeconds);
    }
    state.counters["open_s"] = f.openSeconds;
    state.counters["x_open"] = f.drillSeconds / f.openSeconds;
    state.counters["cpu_s"] = f.drillCpuSeconds;
    state.counters["items"] = f.items;
    state.counters["items_per_s"] = f.items / f.drillSeconds;
    state.counters["peak_MB"] = f.peakMB;
    state.counters["B_per_item"] = (f.peakMB - f.residentAfterOpenMB) * 1024 * 1024 / f.items;
}

BENCHMARK(BM_BigModel)
    ->ArgNames({"cells", "run"})
    ->ArgsProduct({{100'000, 1'000'000, 2'000'000}, {kBigInputs, kBigDrillDown, kBigTraceError}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
