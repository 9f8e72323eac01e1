// Recalculation: the dirty cells computed in dependency order (Kahn's algorithm),
// cells left on a cycle computed once and reported as the sheet's circular reference.

#include "calc_engine.h"

#include "calc_context.h"

#include "xl/application.h"
#include "xl/sheet.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace xl::detail {

using formula::Value;

void CalcEngine::compute(FormulaCell* cell)
{
    if (cell->calculating) {
        // A cycle: the cell reads its own last value.
        circular_.try_emplace(cell->sheet, cell->row, cell->col);
        return;
    }
    cell->calculating = true;
    const auto saved = host_->at;
    Value v;
    if (cell->arrayMember) {
        // A member of an array formula: its value comes with the top-left cell.
        if (const auto* block = cell->sheet->arrayAt(cell->row, cell->col))
            if (auto* top = cell->sheet->formulaAt(block->row1, block->col1); top && top->dirty)
                compute(top);
        cell->dirty = false;
        cell->calculating = false;
        calculated_.insert(cell->sheet);
        return;
    }
    auto& ctx = context(*cell->sheet, cell->row, cell->col);
    const CellRect* block = cell->arrayTop ? cell->sheet->arrayAt(cell->row, cell->col) : nullptr;
    if (block) {
        v = formula::evaluate(*cell->formula, ctx, formula::EvalMode::Array);
        const auto& b = *block;
        for (int32_t r = b.row1; r <= b.row2; ++r)
            for (int32_t c = b.col1; c <= b.col2; ++c) {
                Value item;
                if (v.isArray()) {
                    const auto& a = v.array();
                    const int32_t i = a.rows() == 1 ? 0 : r - b.row1, j = a.columns() == 1 ? 0 : c - b.col1;
                    item = i < a.rows() && j < a.columns() ? a.at(i, j) : Value(formula::ErrorValue::NA);
                } else {
                    item = v;
                }
                if (r == b.row1 && c == b.col1)
                    cell->value.set(item);
                else if (auto* m = cell->sheet->formulaAt(r, c)) {
                    m->value.set(item);
                    m->dirty = false;
                }
            }
    } else {
        v = formula::evaluate(*cell->formula, ctx, formula::EvalMode::Scalar);
        cell->value.set(v);
    }
    host_->at = saved;
    cell->dirty = false;
    cell->calculating = false;
    calculated_.insert(cell->sheet);
}

void CalcEngine::recalculate(bool full)
{
    if (recalculating_)
        return;
    runRecalc(full);
}

void CalcEngine::calculateCell(FormulaCell* cell)
{
    const bool was = recalculating_;
    recalculating_ = true;
    cell->dirty = true;
    compute(cell);
    recalculating_ = was;
}

void CalcEngine::recalculateSheet(SheetData& sheet)
{
    for (auto& col : sheet.columns) {
        if (!col)
            continue;
        for (const auto& blk : col->cells)
            if (blk.type == formula_element_type)
                for (std::size_t i = 0; i < blk.size; ++i)
                    markDirty(formula_block::at(*blk.data, i));
    }
    toVisit_.clear();
    runRecalc(false);
}

void CalcEngine::runRecalc(bool full)
{
    recalculating_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{recalculating_};

    if (full) {
        std::vector<FormulaCell*> all;
        collectAll(all);
        for (auto* c : all)
            markDirty(c);
        toVisit_.clear();  // everything is marked already
    }
    for (auto* c : volatiles_)
        markDirty(c);
    propagate();
    if (dirty_.empty())
        return;

    std::vector<FormulaCell*> work;
    work.swap(dirty_);
    circular_.clear();
    calculated_.clear();

    // The dirty dependents of each dirty cell (looked up once), and for each cell the
    // number of its dirty precedents.
    for (auto* c : work)
        c->pending = 0;
    std::vector<uint32_t> first(work.size() + 1);
    std::vector<FormulaCell*> dependents;
    dependents.reserve(work.size());
    for (std::size_t i = 0; i < work.size(); ++i) {
        auto* c = work[i];
        first[i] = uint32_t(dependents.size());
        forEachListener(c->sheet, c->row, c->col, [&dependents](FormulaCell* d) {
            if (d->dirty) {
                ++d->pending;
                dependents.push_back(d);
            }
        });
    }
    first[work.size()] = uint32_t(dependents.size());
    std::unordered_map<const FormulaCell*, uint32_t> position;
    std::vector<uint32_t> ready;
    ready.reserve(work.size());
    for (std::size_t i = 0; i < work.size(); ++i)
        if (work[i]->pending == 0)
            ready.push_back(uint32_t(i));
    // Positions of cells in `work` are needed only for cells that become ready later.
    position.reserve(work.size() - ready.size());
    for (std::size_t i = 0; i < work.size(); ++i)
        if (work[i]->pending != 0)
            position.emplace(work[i], uint32_t(i));
    std::size_t done = 0;
    while (!ready.empty()) {
        const uint32_t i = ready.back();
        ready.pop_back();
        auto* c = work[i];
        if (c->dirty)
            compute(c);
        ++done;
        for (uint32_t k = first[i]; k < first[i + 1]; ++k) {
            auto* d = dependents[k];
            if (d->pending > 0 && --d->pending == 0)
                ready.push_back(position[d]);
        }
    }
    // What is left lies on a cycle or below one.
    if (done < work.size())
        for (auto* c : work)
            if (c->dirty) {
                // Cells on a cycle: the back edge reads the last value.
                compute(c);
            }
    for (auto* c : work)
        c->pending = 0;

    // SheetCalculate for every sheet that recalculated, in book and tab order.
    // Raised once the recalculation is over, so that a handler's own changes recalculate.
    if (app_.enableEvents && app_.self && app_.self->SheetCalculate.hasSinks()) {
        std::vector<std::shared_ptr<SheetData>> sheets;
        for (auto& b : app_.books)
            for (auto& s : b->sheets)
                if (calculated_.count(s.get()))
                    sheets.push_back(s);
        calculated_.clear();
        recalculating_ = false;
        for (const auto& s : sheets)
            if (s->alive && app_.enableEvents && app_.self)
                app_.self->SheetCalculate.raise(sheetObject(s.get()));
    }
    calculated_.clear();
}

std::optional<std::pair<int32_t, int32_t>> CalcEngine::circularReference(const SheetData& sheet) const
{
    auto it = circular_.find(&sheet);
    if (it == circular_.end())
        return std::nullopt;
    return it->second;
}

}  // namespace xl::detail
