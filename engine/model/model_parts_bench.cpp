// How the item collection copes with long precedent lists: a SUM over a large block
// gives one item per cell, and the parser and the drill engine empty such lists one
// item at a time while walking them.

#include "engine/model/model_part.h"
#include "engine/model/model_parts.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace klv;

namespace {

std::vector<std::shared_ptr<ModelPart>> cells(int64_t n)
{
    std::vector<std::shared_ptr<ModelPart>> out;
    for (int64_t i = 1; i <= n; ++i) {
        auto p = ModelPart::make(nullptr, "Range", "A" + std::to_string(i));
        p->setWorkBookPath("/data");
        p->setWorkBookName("Book.xlsx");
        p->setWorkSheetName("Sheet1");
        p->UniqueKey();
        out.push_back(p);
    }
    return out;
}

void BM_AddAndLookUp(benchmark::State& state)
{
    auto items = cells(state.range(0));
    for (auto _ : state) {
        ModelParts parts;
        for (auto& p : items)
            parts.AddExisting(p);
        benchmark::DoNotOptimize(parts.Item(items.back()->UniqueKey()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddAndLookUp)->Arg(1000)->Arg(10000);

void BM_EmptyWhileWalking(benchmark::State& state)
{
    auto items = cells(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ModelParts parts;
        for (auto& p : items)
            parts.AddExisting(p);
        state.ResumeTiming();
        for (const auto& p : parts)
            parts.Remove(automation::Variant(p->UniqueKey()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EmptyWhileWalking)->Arg(1000)->Arg(10000);

}  // namespace
