// Recalculating the corpus files reproduces the values their writing programs cached,
// for every formula whose functions the engine knows.

#include "xlsx/workbook_file.h"
#include "xlsx/xlsx_reader.h"
#include "xlsx/zip_package.h"

#include "xl/application.h"
#include "xl/range.h"
#include "xl/sheets.h"
#include "xl/workbook.h"
#include "xl/workbooks.h"
#include "xl/worksheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

namespace xl::xlsx {
namespace {

namespace fs = std::filesystem;

// Functions whose results change with every calculation.
const std::set<std::string> kVolatile = {"NOW", "TODAY", "RAND", "RANDBETWEEN", "RANDARRAY", "INFO", "CELL"};

// Cells whose files cache the writing tool's placeholder 0 instead of a result (their
// formulas were written without being calculated), with the value they calculate to.
const std::map<std::pair<std::string, std::string>, automation::Variant> kPlaceholderCaches = {
    {{"dynamic_array01.xlsx", "A1"}, 0.5},  // AVERAGE(TIMEVALUE(B1:B2)) of "12:00" twice
    {{"optimize03.xlsx", "B8"}, 0.70710678118654757},  // SIN(PI()/4)
    {{"table35.xlsx", "F3"}, std::string("0")},  // BASE(0,2), a text
    {{"table35.xlsx", "F4"}, std::string("0")},
    {{"table35.xlsx", "F5"}, std::string("0")},
    {{"table35.xlsx", "F6"}, std::string("0")},
    {{"table36.xlsx", "D14"}, std::string("0")},
};

std::set<std::string> functionsIn(const std::string& formula)
{
    static const std::regex fn(R"(([A-Z][A-Z0-9\.]*)\()");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(formula.begin(), formula.end(), fn); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

bool sameValue(const automation::Variant& a, const automation::Variant& b)
{
    if (a.isError() || b.isError())
        return a.isError() && b.isError() && a.errorCode() == b.errorCode();
    if (a.isNumber() && b.isNumber()) {
        const double x = a.toDouble(), y = b.toDouble();
        return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(y));
    }
    if (a.isEmpty() && b.isString())
        return b.string().empty();
    return a == b;
}

TEST(CorpusRecalc, RecalculationReproducesCachedValues)
{
    const fs::path corpus = fs::path(KELVOR_CORPUS_DIR).lexically_normal();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(corpus / "excel-made"))
        if (e.path().extension() == ".xlsx")
            files.push_back(e.path());
    files.push_back(corpus / "calc-made/model.xlsx");
    std::sort(files.begin(), files.end());

    std::map<std::string, int> unknown;  // functions the engine does not know, by cells skipped
    int compared = 0;
    for (const auto& path : files) {
        auto app = Application::create();
        auto wb = app->Workbooks()->Open(path.string(), {}, true);
        struct Cell {
            RangePtr range;
            automation::Variant cached;
            std::string formula;
        };
        // Where the formulas are, as the file says (a used range can span the grid).
        struct Positions : CellSink {
            std::vector<std::tuple<int32_t, int32_t, int32_t>> at;
            void cell(int32_t sheet, const SheetCell& c) override
            {
                if (c.hasFormula)
                    at.emplace_back(sheet, c.row, c.col);
            }
            void row(int32_t, int32_t, bool, std::optional<double>, std::string_view) override {}
        } positions;
        auto pkg = ZipPackage::openFile(path.string());
        XlsxReader reader(*pkg, path.parent_path().string());
        reader.readStructure();
        reader.readCells(positions);
        std::vector<Cell> cells;
        for (const auto& [sheet, row, col] : positions.at) {
            auto ws = std::dynamic_pointer_cast<Worksheet>(
                wb->Sheets()->Item(reader.content().sheets[static_cast<std::size_t>(sheet)].name));
            auto cell = ws->Cells(row, col);
            cells.push_back({cell, cell->Value2(), cell->Formula().toString()});
        }
        if (cells.empty())
            continue;
        app->CalculateFull();
        for (const auto& c : cells) {
            const auto fns = functionsIn(c.formula);
            if (std::any_of(fns.begin(), fns.end(), [](const std::string& f) { return kVolatile.count(f) != 0; }))
                continue;
            const auto now = c.range->Value2();
            if (now.isError() && now.errorCode() == automation::xlerr::Name && !(c.cached.isError() && c.cached.errorCode() == automation::xlerr::Name)) {
                for (const auto& f : fns)
                    ++unknown[f];
                std::cout << "skipped " << path.filename().string() << " " << c.formula << "\n";
                continue;
            }
            ++compared;
            auto expected = c.cached;
            if (const auto it = kPlaceholderCaches.find({path.filename().string(), c.range->Address(false, false)});
                it != kPlaceholderCaches.end() && c.cached.isNumber() && c.cached.toDouble() == 0)
                expected = it->second;
            EXPECT_TRUE(sameValue(now, expected))
                << path.filename().string() << " " << c.range->Address(false, false) << " " << c.formula << ": "
                << (now.isError() ? "#" + std::to_string(now.errorCode()) : now.isEmpty() ? "(empty)" : now.toString())
                << " vs cached "
                << (expected.isError() ? "#" + std::to_string(expected.errorCode()) : expected.isEmpty() ? "(empty)" : expected.toString());
        }
    }
    EXPECT_GT(compared, 50);
    std::string list;
    for (const auto& [f, n] : unknown)
        list += f + "(" + std::to_string(n) + ") ";
    RecordProperty("skipped_functions", list);
    std::cout << "compared " << compared << " formula cells; skipped for functions not known: " << list << "\n";
}

}  // namespace
}  // namespace xl::xlsx
