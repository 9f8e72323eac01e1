// Tracer arrows of a worksheet: the traced cells, and the arrows their traces give,
// worked out from the formulas as they read now.

#include "xl/worksheet.h"
#include "xl/tracer_arrows.h"

#include "src/address.h"
#include "src/calc_engine.h"
#include "src/store.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_set>

namespace xl {

namespace {

// A trace stops following formulas after this many cells per level, so that a trace
// through whole columns of formulas stays quick; the arrows found so far are kept.
constexpr std::size_t kMaxCellsPerLevel = 10000;

std::vector<TracedCell> tracedCells(const std::map<std::pair<int32_t, int32_t>, int32_t>& arrows)
{
    std::vector<TracedCell> out;
    out.reserve(arrows.size());
    for (const auto& [cell, levels] : arrows)
        out.push_back({cell.first, cell.second, levels});
    return out;
}

CellRect rectOf(const formula::Area& a)
{
    return {a.firstRow + 1, a.firstColumn + 1, a.lastRow + 1, a.lastColumn + 1};
}

CellRect cellRect(int32_t row, int32_t col) { return {row, col, row, col}; }

class ArrowTracer {
public:
    ArrowTracer(detail::SheetData& sheet) : sheet_(sheet), calc_(*sheet.book->app->calc) {}

    void precedents(int32_t row, int32_t col, int32_t levels)
    {
        std::vector<detail::FormulaCell*> frontier;
        std::unordered_set<const detail::FormulaCell*> seen;
        if (auto* fc = sheet_.formulaAt(row, col))
            frontier.push_back(fc);
        for (int32_t level = 1; level <= levels && !frontier.empty(); ++level) {
            std::vector<detail::FormulaCell*> next;
            for (auto* fc : frontier) {
                if (!seen.insert(fc).second)
                    continue;
                areas_.clear();
                calc_.directPrecedents(fc, areas_);
                for (const auto& a : areas_) {
                    TracerArrow arrow;
                    arrow.to = cellRect(fc->row, fc->col);
                    arrow.level = level;
                    if (onThisSheet(a)) {
                        arrow.from = rectOf(a);
                        formulasIn(a, next);
                    } else {
                        arrow.elsewhere = addressOf(a);
                    }
                    add(std::move(arrow));
                }
            }
            frontier = std::move(next);
        }
    }

    void dependents(int32_t row, int32_t col, int32_t levels)
    {
        std::vector<std::pair<int32_t, int32_t>> frontier{{row, col}};
        std::set<std::pair<int32_t, int32_t>> seen{{row, col}};
        for (int32_t level = 1; level <= levels && !frontier.empty(); ++level) {
            std::vector<std::pair<int32_t, int32_t>> next;
            for (const auto& [r, c] : frontier) {
                readers_.clear();
                calc_.directDependents(sheet_, r, c, readers_);
                for (auto* d : readers_) {
                    TracerArrow arrow;
                    arrow.from = cellRect(r, c);
                    arrow.level = level;
                    arrow.dependents = true;
                    if (d->sheet == &sheet_) {
                        arrow.to = cellRect(d->row, d->col);
                        if (next.size() < kMaxCellsPerLevel && seen.insert({d->row, d->col}).second)
                            next.push_back({d->row, d->col});
                    } else {
                        arrow.elsewhere = addressOf(*d);
                    }
                    add(std::move(arrow));
                }
            }
            frontier = std::move(next);
        }
    }

    std::vector<TracerArrow> take() { return std::move(arrows_); }

private:
    bool onThisSheet(const formula::Area& a) const
    {
        return a.book == sheet_.book->id && a.firstSheet == a.lastSheet && a.firstSheet == sheetIndex_;
    }

    // The formula cells of an area of this sheet, for the next level.
    void formulasIn(const formula::Area& a, std::vector<detail::FormulaCell*>& out) const
    {
        const int32_t lastRow = std::min(a.lastRow + 1, sheet_.maxRow);
        const int32_t lastCol = std::min(a.lastColumn + 1, int32_t(sheet_.columns.size()));
        for (int32_t col = a.firstColumn + 1; col <= lastCol && out.size() < kMaxCellsPerLevel; ++col) {
            auto* column = sheet_.column(col);
            if (!column || a.firstRow + 1 > lastRow)
                continue;
            auto pos = column->cells.position(std::size_t(a.firstRow));
            std::size_t row = a.firstRow, off = pos.second;
            for (auto blk = pos.first; blk != column->cells.end() && row < std::size_t(lastRow); ++blk, off = 0) {
                const std::size_t n = std::min(blk->size - off, std::size_t(lastRow) - row);
                if (blk->type == detail::formula_element_type)
                    for (std::size_t i = 0; i < n && out.size() < kMaxCellsPerLevel; ++i)
                        out.push_back(detail::formula_block::at(*blk->data, off + i));
                row += n;
            }
        }
    }

    std::string addressOf(const formula::Area& a) const
    {
        std::string book, first, last;
        if (auto* b = calc_.bookById(a.book)) {
            book = b->name;
            auto* s1 = b->worksheetAt(a.firstSheet);
            auto* s2 = b->worksheetAt(a.lastSheet);
            first = s1 ? s1->name : "";
            last = s2 ? s2->name : first;
        } else if (auto* link = calc_.linkBookById(a.book)) {
            book = link->file;
            auto name = [&](formula::SheetId s) {
                return s >= 0 && s < formula::SheetId(link->sheetNames.size()) ? link->sheetNames[s] : std::string();
            };
            first = name(a.firstSheet);
            last = name(a.lastSheet);
        }
        const std::string sheets = first == last ? first : first + ":" + last;
        const std::string prefix = a.book == sheet_.book->id ? detail::sheetPrefix(sheets) + "!"
                                                            : detail::externalPrefix(book, sheets);
        return prefix + detail::blockAddress(rectOf(a), {});
    }

    std::string addressOf(const detail::FormulaCell& cell) const
    {
        const auto& other = *cell.sheet;
        const std::string prefix = other.book == sheet_.book ? detail::sheetPrefix(other.name) + "!"
                                                             : detail::externalPrefix(other.book->name, other.name);
        return prefix + detail::blockAddress(cellRect(cell.row, cell.col), {});
    }

    void add(TracerArrow arrow)
    {
        auto key = std::make_tuple(arrow.dependents, arrow.from ? rectKey(*arrow.from) : Key{},
                                   arrow.to ? rectKey(*arrow.to) : Key{}, arrow.elsewhere);
        if (seen_.insert(std::move(key)).second)
            arrows_.push_back(std::move(arrow));
    }
    using Key = std::tuple<int32_t, int32_t, int32_t, int32_t>;
    static Key rectKey(const CellRect& r) { return {r.row1, r.col1, r.row2, r.col2}; }

    detail::SheetData& sheet_;
    detail::CalcEngine& calc_;
    const formula::SheetId sheetIndex_ = sheet_.worksheetIndex();
    std::vector<formula::Area> areas_;
    std::vector<detail::FormulaCell*> readers_;
    std::vector<TracerArrow> arrows_;
    std::set<std::tuple<bool, Key, Key, std::string>> seen_;
};

}  // namespace

std::vector<TracedCell> Worksheet::precedentArrows() const
{
    d_->check();
    return tracedCells(d_->precedentArrows);
}

std::vector<TracedCell> Worksheet::dependentArrows() const
{
    d_->check();
    return tracedCells(d_->dependentArrows);
}

std::vector<TracerArrow> Worksheet::tracerArrows() const
{
    d_->check();
    ArrowTracer tracer(*d_);
    for (const auto& [cell, levels] : d_->precedentArrows)
        tracer.precedents(cell.first, cell.second, levels);
    for (const auto& [cell, levels] : d_->dependentArrows)
        tracer.dependents(cell.first, cell.second, levels);
    return tracer.take();
}

}  // namespace xl

namespace xl {

int32_t precedentArrowLevel(const Range& range)
{
    const auto& arrows = range.sheetData()->precedentArrows;
    auto it = arrows.find(std::make_pair(range.Row(), range.Column()));
    return it == arrows.end() ? 0 : it->second;
}

}  // namespace xl
