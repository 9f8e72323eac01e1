// Lookups and conditional sums over long columns, through a host that stores two
// columns in vectors (A: ascending numbers, B: texts "item<n>").

#include "formula/evaluator.h"
#include "formula/parser.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace xl::formula;

class ColumnHost : public EvalContext {
public:
    explicit ColumnHost(int32_t rows)
    {
        for (int32_t r = 0; r < rows; ++r) {
            numbers_.push_back(static_cast<double>(r) * 2);
            texts_.push_back("item" + std::to_string(r));
        }
    }
    CellAddress caller() const override { return {0, 0, 0, 5}; }
    Value cellValue(const CellAddress& c) override
    {
        if (c.row >= static_cast<int32_t>(numbers_.size()))
            return Value();
        if (c.column == 0)
            return numbers_[static_cast<std::size_t>(c.row)];
        if (c.column == 1)
            return texts_[static_cast<std::size_t>(c.row)];
        return Value();
    }
    bool forEachCell(const Area& a, CellVisitor visit) override
    {
        const int32_t last = std::min(a.lastRow, static_cast<int32_t>(numbers_.size()) - 1);
        for (int32_t c = a.firstColumn; c <= std::min(a.lastColumn, 1); ++c)
            for (int32_t r = a.firstRow; r <= last; ++r)
                if (!visit({a.book, a.firstSheet, r, c}, cellValue({a.book, a.firstSheet, r, c})))
                    return false;
        return true;
    }
    std::optional<BookId> findBook(const BookSpec&) override { return std::nullopt; }
    std::optional<SheetId> findSheet(BookId, std::string_view) override { return std::nullopt; }
    int32_t sheetCount(BookId) override { return 1; }
    std::string sheetName(BookId, SheetId) override { return "Sheet1"; }
    std::string bookName(BookId) override { return "Book1.xlsx"; }
    std::optional<NameDefinition> findName(BookId, std::optional<SheetId>, std::string_view) override { return std::nullopt; }
    std::optional<Area> usedRange(BookId, SheetId) override
    {
        return Area{0, 0, 0, 0, static_cast<int32_t>(numbers_.size()) - 1, 0, 1};
    }

private:
    std::vector<double> numbers_;
    std::vector<std::string> texts_;
};

void run(benchmark::State& state, const char* formula)
{
    ColumnHost host(static_cast<int32_t>(state.range(0)));
    const auto parsed = parseFormula(formula, {RefStyle::A1, 0, 5, nullptr});  // as typed in F1
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate(*parsed.formula, host));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_VlookupExactLastRow(benchmark::State& s) { run(s, "VLOOKUP(\"item99999\",B:B,1,FALSE)"); }
void BM_VlookupApproximate(benchmark::State& s) { run(s, "VLOOKUP(123457,A:B,2)"); }
void BM_MatchWildcard(benchmark::State& s) { run(s, "MATCH(\"item9999?\",B:B,0)"); }
void BM_SumIfWholeColumn(benchmark::State& s) { run(s, "SUMIF(B:B,\"item1*\",A:A)"); }
void BM_CountIfNumber(benchmark::State& s) { run(s, "COUNTIF(A:A,\">=1000\")"); }

}  // namespace

BENCHMARK(BM_VlookupExactLastRow)->Arg(100000);
BENCHMARK(BM_VlookupApproximate)->Arg(100000);
BENCHMARK(BM_MatchWildcard)->Arg(100000);
BENCHMARK(BM_SumIfWholeColumn)->Arg(100000);
BENCHMARK(BM_CountIfNumber)->Arg(100000);
