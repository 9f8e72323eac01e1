// Parsing every formula of a workbook of 100,000 formulas: items (the precedent parts
// made) per second, with formulas per second alongside. Each part is a ModelPart bound
// to its cell, which reads the cell's value, text and address: BM_MakeAndListOneCellPart
// gives that share of the cost on its own.

#include "engine/errortrap/trap.h"
#include "engine/model/main_module.h"
#include "engine/model/model_part.h"
#include "engine/model/model_parts.h"
#include "engine/parser/parser.h"

#include <xl/loader.h>
#include <xl/xl.h>

#include <benchmark/benchmark.h>

using namespace klv;

namespace {

constexpr int32_t kRows = 20000;  // five formula columns: 100,000 formulas

struct Model {
    xl::ApplicationPtr app = xl::Application::create();
    xl::WorkbookPtr book;
    std::vector<xl::RangePtr> formulas;

    Model()
    {
        book = app->Workbooks()->addEmpty("Model.xlsx", "/bench");
        auto ld = book->loader();
        const int32_t data = ld.addWorksheet("Data");
        const int32_t calc = ld.addWorksheet("Calc");
        for (int32_t r = 1; r <= kRows; ++r)
            for (int32_t c = 1; c <= 4; ++c)
                ld.setNumber(data, r, c, double((r * 7 + c * 13) % 101));
        // Formulas as models hold them: arithmetic over another sheet, a block sum, a
        // defined name, IF and a lookup (the two narrowed in the second benchmark).
        ld.addName("Rate", "Data!$A$1");
        const char* texts[] = {"Data!A1*Rate+Data!B1", "SUM(Data!A1:D1)", "A1-B1/2", "IF(Data!A1>50,Data!B1,Data!C1)",
                               "VLOOKUP(Data!A1,Data!$A$1:$D$20,3,FALSE)"};
        for (int32_t c = 0; c < 5; ++c) {
            ld.setSharedFormulaMaster(calc, 1, 1 + c, c, texts[c], automation::Variant(0.0));
            for (int32_t r = 2; r <= kRows; ++r)
                ld.setSharedFormula(calc, r, 1 + c, c, automation::Variant(0.0));
        }
        ld.finish();
        app->CalculateFull();
        auto sheet = book->Worksheets()->worksheet(std::string("Calc"));
        for (int32_t r = 1; r <= kRows; ++r)
            for (int32_t c = 1; c <= 5; ++c)
                formulas.push_back(sheet->Cells(r, c));
        MainModule::installNewBookLists();
        MainModule::setExcelApplication(app);
        trk::engineTrap().handleError = [](int32_t, const std::string&, const std::string&, const std::string&,
                                           const std::string&, int32_t) { return 0; };
    }
};

Model& model()
{
    static Model m;
    return m;
}

void parseAll(benchmark::State& state, const std::shared_ptr<DrillOptions>& options)
{
    Model& m = model();
    Parser parser;
    parser.setParseOptions(options);
    int64_t parts = 0;
    for (auto _ : state) {
        parts = 0;
        for (const auto& cell : m.formulas) {
            auto item = ModelPart::make(cell, "Range");
            parser.AddParentRange(item);
            parser.Parse(item);
            parser.RemoveParentRange();
            parts += item->DirectPrecedents()->Count();
        }
    }
    const double items = double(m.formulas.size());
    state.counters["formulas"] = items;
    state.counters["items"] = double(parts);
    state.counters["formulas/s"] = benchmark::Counter(items * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["items/s"] = benchmark::Counter(double(parts) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Parse100kFormulas(benchmark::State& state) { parseAll(state, std::make_shared<DrillOptions>()); }
BENCHMARK(BM_Parse100kFormulas)->Unit(benchmark::kMillisecond);

void BM_Parse100kFormulasNarrowed(benchmark::State& state)
{
    auto options = std::make_shared<DrillOptions>();
    options->setParseIf(klvdrillusedsection);
    options->setParseLookup(klvdrillusedsection);
    parseAll(state, options);
}
BENCHMARK(BM_Parse100kFormulasNarrowed)->Unit(benchmark::kMillisecond);

}  // namespace



namespace {
// What one precedent part costs the model alone: made, keyed and listed.
void BM_MakeAndListOneCellPart(benchmark::State& state)
{
    Model& m = model();
    auto data = m.book->Worksheets()->worksheet(std::string("Data"));
    auto cell = data->Range("B7");
    for (auto _ : state) {
        auto list = std::make_shared<ModelParts>();
        auto part = ModelPart::make(cell, "Range");
        list->AddExisting(part);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_MakeAndListOneCellPart);
}  // namespace
BENCHMARK_MAIN();
