// Parse and evaluation speed of short formulas, and a recalculation of 500,000 cells
// sharing one compiled formula.

#include "formula/evaluator.h"
#include "formula/lexer.h"
#include "formula/parser.h"
#include "formula/printer.h"

#include <benchmark/benchmark.h>

namespace xl::formula {
namespace {

// A dense grid of numbers: as cheap a host as there can be, so the figures are the
// evaluator's own.
class GridHost : public EvalContext {
public:
    static constexpr int32_t rows = 600000, columns = 4;
    GridHost() : cells_(static_cast<std::size_t>(rows) * columns)
    {
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c)
                cells_[static_cast<std::size_t>(r) * columns + c] = Value(static_cast<double>(r + c));
    }
    CellAddress caller() const override { return caller_; }
    Value cellValue(const CellAddress& a) override
    {
        if (a.row >= rows || a.column >= columns)
            return Value();
        return cells_[static_cast<std::size_t>(a.row) * columns + a.column];
    }
    bool forEachCell(const Area& a, CellVisitor visit) override
    {
        for (int32_t c = a.firstColumn; c <= std::min(a.lastColumn, columns - 1); ++c)
            for (int32_t r = a.firstRow; r <= std::min(a.lastRow, rows - 1); ++r)
                if (!visit({a.book, a.firstSheet, r, c}, cells_[static_cast<std::size_t>(r) * columns + c]))
                    return false;
        return true;
    }
    std::optional<BookId> findBook(const BookSpec&) override { return std::nullopt; }
    std::optional<SheetId> findSheet(BookId, std::string_view name) override
    {
        return name == "Data" ? std::optional<SheetId>(1) : std::nullopt;
    }
    int32_t sheetCount(BookId) override { return 2; }
    std::string sheetName(BookId, SheetId s) override { return s ? "Data" : "Sheet1"; }
    std::string bookName(BookId) override { return "Book1.xlsx"; }
    std::optional<NameDefinition> findName(BookId, std::optional<SheetId>, std::string_view) override { return std::nullopt; }
    std::optional<Area> usedRange(BookId, SheetId) override { return Area{0, 0, 0, 0, rows - 1, 0, columns - 1}; }

    CellAddress caller_{0, 0, 0, 5};

private:
    std::vector<Value> cells_;
};

GridHost& host()
{
    static GridHost h;
    return h;
}

const char* const shortFormula = "=IF(A1>0,SUM(B1:B10)*2,\"none\")";

void Tokenize(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tokenize(shortFormula));
}
BENCHMARK(Tokenize);

void Parse(benchmark::State& state, const char* text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseFormula(text));
}
BENCHMARK_CAPTURE(Parse, short, shortFormula);
BENCHMARK_CAPTURE(Parse, number, "=1");
BENCHMARK_CAPTURE(Parse, cell, "=A1");
BENCHMARK_CAPTURE(Parse, arithmetic, "=A1*2+B1");

void Print(benchmark::State& state)
{
    auto f = parseFormula(shortFormula).formula;
    for (auto _ : state)
        benchmark::DoNotOptimize(printFormula(*f));
}
BENCHMARK(Print);

// A formula as a map's node shows it, at its cell: a running total adds a cell of its own
// sheet and one of another; a sum names one sheet three times.
void PrintAtCell(benchmark::State& state, const char* text)
{
    auto f = parseFormula(text, {RefStyle::A1, 24998, 1}).formula;
    PrintOptions options;
    options.row = 24998;
    options.column = 1;
    options.ownBook = "Book1.xlsx";
    for (auto _ : state)
        benchmark::DoNotOptimize(printFormula(*f, options));
}
BENCHMARK_CAPTURE(PrintAtCell, runningTotal, "=B24998+Data!B24999");
BENCHMARK_CAPTURE(PrintAtCell, oneSheetThrice, "=SUM(Data!B1:B10)+Data!$C$5*Data!D5");

void Evaluate(benchmark::State& state, const char* text)
{
    auto f = parseFormula(text, {RefStyle::A1, 0, 5}).formula;
    auto& h = host();
    h.caller_ = {0, 0, 0, 5};
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate(*f, h));
}
BENCHMARK_CAPTURE(Evaluate, arithmetic, "=A1*2+B1-C1/4");
BENCHMARK_CAPTURE(Evaluate, otherSheet, "=Data!A1*2");
BENCHMARK_CAPTURE(Evaluate, ifThenElse, "=IF(A1>0,A1*2,B1)");
BENCHMARK_CAPTURE(Evaluate, sum10, "=SUM(A1:B5)");
BENCHMARK_CAPTURE(Evaluate, sum1000, "=SUM(A1:A1000)");
BENCHMARK_CAPTURE(Evaluate, text, "=A1&\" items\"");

// 500,000 cells of one column share "=A1*2+B1" (R1C1: =RC[-5]*2+RC[-4]).
void Recalculate500k(benchmark::State& state)
{
    auto f = parseFormula("=A1*2+B1", {RefStyle::A1, 0, 5}).formula;
    auto& h = host();
    for (auto _ : state) {
        double total = 0;
        for (int32_t r = 0; r < 500000; ++r) {
            h.caller_ = {0, 0, r, 5};
            const Value v = evaluate(*f, h);
            total += v.number();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 500000);
}
BENCHMARK(Recalculate500k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace xl::formula
