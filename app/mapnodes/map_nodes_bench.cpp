// The nodes' share of building a large map: a tree node, a part bound to its item,
// its text composed and the part kept, for every node.

#include "app/context/app_context.h"
#include "app/localisation/localisation.h"
#include "app/localisation/test_support.h"
#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/node_map.h"
#include "app/mapnodes/tree_part.h"
#include "app/mapnodes/tree_parts.h"
#include "app/settings/settings.h"
#include "app/settings/settings_test_support.h"
#include "engine/model/main_module.h"
#include "engine/model/model_part.h"

#include <xl/xl.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Map : kapp::NodeMap {
    Map() { parts->setView(&tree, this); }
    kapp::TreeParts& Parts() override { return *parts; }
    bool InputsOnly() const override { return false; }
    kapp::MapTreeView tree;
    std::unique_ptr<kapp::TreeParts> parts = std::make_unique<kapp::TreeParts>();
};

struct Model {
    Model()
    {
        kapp::testing::ensureApplication();
        auto& g = kapp::globals();
        g.AppSettings = std::make_shared<kapp::Settings>(std::make_shared<kapp::testing::MemoryStore>());
        g.AppTexts = std::make_shared<kapp::Localisation>();
        g.AppTexts->SetLanguage(1033);
        app = xl::Application::create();
        auto sheet = app->Workbooks()->Add()->Worksheets()->worksheet(1);
        klv::MainModule::setExcelApplication(app);
        // A few hundred items, shared by many nodes as a drill's graph shares them.
        for (int r = 1; r <= 400; ++r) {
            sheet->Range("A" + std::to_string(r))->setValue(double(r));
            sheet->Range("B" + std::to_string(r))->setFormula("=A" + std::to_string(r) + "*2");
            auto item = klv::ModelPart::make(sheet->Range("B" + std::to_string(r)), "Range");
            item->SetResultsValues();
            items.push_back(item);
        }
    }
    xl::ApplicationPtr app;
    std::vector<klv::ModelPartRef> items;
};

Model& model()
{
    static Model m;
    return m;
}

// n nodes: the root, then ten children per node, level by level.
void build(Map& map, int n)
{
    auto& items = model().items;
    map.tree.setUpdatesEnabled(false);
    std::vector<std::string> keys{"Root"};
    for (int i = 0; i < n; ++i) {
        auto part = std::make_shared<kapp::TreePart>(map);
        part->setAssociatedCell(items[static_cast<std::size_t>(i) % items.size()]);
        const std::string key = i == 0 ? "Root" : "R" + std::to_string(i + 1);
        kapp::MapNode* node = i == 0 ? map.tree.Add(nullptr, key) : map.tree.Add(keys[(i - 1) / 10], key);
        part->setAssociatedNode(node);
        map.Parts().Add(part);
        part->RecalculateText();
        if (i > 0)
            keys.push_back(key);
    }
    map.tree.setUpdatesEnabled(true);
}

void BM_BuildNodes(benchmark::State& state)
{
    model();
    for (auto _ : state) {
        auto map = std::make_unique<Map>();
        build(*map, static_cast<int>(state.range(0)));
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// First on a fresh heap, then warm.
BENCHMARK(BM_BuildNodes)->Arg(100000)->Iterations(1)->Name("BuildNodes/fresh")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildNodes)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RemoveBranches(benchmark::State& state)
{
    model();
    for (auto _ : state) {
        state.PauseTiming();
        auto map = std::make_unique<Map>();
        build(*map, 100000);
        state.ResumeTiming();
        // Every child of the root, one by one, each with its whole branch.
        for (int i = 2; i <= 11; ++i)
            map->Parts().Remove("R" + std::to_string(i));
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveBranches)->Unit(benchmark::kMillisecond);

void BM_ReleaseMap(benchmark::State& state)
{
    model();
    for (auto _ : state) {
        state.PauseTiming();
        auto map = std::make_unique<Map>();
        build(*map, 100000);
        state.ResumeTiming();
        map->parts.reset();  // the map's release empties the tree
    }
}
BENCHMARK(BM_ReleaseMap)->Unit(benchmark::kMillisecond);

}  // namespace
