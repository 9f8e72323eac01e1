// Find inputs and drill down over generated models whose precedents reach a given
// number of cells through chains and ranges, as running totals over blocks of inputs
// do. Reported as analysed items per second; the time per item should not grow with
// the model.

#include "engine/drill/drill_down.h"
#include "engine/errortrap/trap.h"

#include <xl/xl.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace klv;

std::string column(int32_t c)
{
    std::string s;
    for (; c > 0; c = (c - 1) / 26)
        s.insert(s.begin(), char('A' + (c - 1) % 26));
    return s;
}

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

}  // namespace
