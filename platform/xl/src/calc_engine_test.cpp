#include "src/calc_engine.h"

#include "xl/xl.h"

#include "formula/static_dependencies.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace xl::detail {
namespace {

namespace fs = std::filesystem;

// Registering a loaded book works out what a formula shared by many cells reads once
// and places it at each cell by arithmetic: on every formula of the real files, that
// gives what interpreting the formula at the cell gives.
TEST(CalcEngine, SharedDependencyPlansAgreeWithTheInterpreterOnTheCorpus)
{
    const fs::path corpus = fs::path(KELVOR_CORPUS_DIR).lexically_normal();
    std::vector<fs::path> files;
    for (const auto* dir : {"excel-made", "calc-made"})
        for (const auto& e : fs::directory_iterator(corpus / dir))
            if (e.path().extension() == ".xlsx")
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    int64_t compared = 0;
    for (const auto& path : files) {
        auto app = Application::create();
        WorkbookPtr wb;
        try {
            wb = app->Workbooks()->Open(path.string(), {}, true);
        } catch (const automation::AutomationError&) {
            continue;  // files the reader refuses are its tests' concern
        }
        auto& book = *wb->data();
        auto& calc = *book.app->calc;
        for (auto& sheet : book.sheets)
            for (auto& col : sheet->columns) {
                if (!col)
                    continue;
                for (const auto& blk : col->cells) {
                    if (blk.type != formula_element_type)
                        continue;
                    for (std::size_t i = 0; i < blk.size; ++i) {
                        auto* fc = formula_block::at(*blk.data, i);
                        auto& ctx = calc.context(*sheet, fc->row, fc->col);
                        const auto at = ctx.caller();
                        const auto plan = formula::StaticDependencies::of(*fc->formula, at, ctx);
                        if (!plan)
                            continue;
                        // At the cell, at cells a filled formula reaches, and at the grid's far corner.
                        const std::pair<int32_t, int32_t> places[] = {
                            {at.row, at.column}, {at.row + 37, at.column + 2}, {formula::MaxRows - 1, formula::MaxColumns - 1}};
                        for (auto [row, column] : places) {
                            std::vector<formula::Area> areas;
                            plan->areasAt(row, column, areas);
                            formula::CellAddress there = at;
                            there.row = row;
                            there.column = column;
                            EXPECT_EQ(areas, formula::dependenciesOf(*fc->formula, there, ctx).areas)
                                << path.filename() << " " << sheet->name << " R" << fc->row << "C" << fc->col << " at "
                                << row << "," << column;
                            ++compared;
                        }
                    }
                }
            }
    }
    EXPECT_GT(compared, 200);  // the formulas that read only references, three places each
}

}  // namespace
}  // namespace xl::detail
