// The engine's ids for books and sheets, and cell contents as the formula engine
// stores them: constants, formula cells, compiling and printing formula text.

#include "src/calc_engine.h"

#include "src/calc_context.h"

#include "formula/parser.h"
#include "formula/printer.h"

#include <automation/text.h>

#include <algorithm>
#include <cmath>

namespace xl::detail {

using formula::Value;

CalcEngine::CalcEngine(AppData& app) : app_(app), host_(std::make_unique<Host>(*this)) {}
CalcEngine::~CalcEngine() = default;

bool CalcEngine::automatic() const { return app_.calculation != xlCalculationManual; }

BookData* CalcEngine::bookById(formula::BookId id) const
{
    return id >= 0 && id < formula::BookId(app_.byId.size()) ? app_.byId[id] : nullptr;
}

ExternalBook* CalcEngine::linkBookById(formula::BookId id) const
{
    const auto i = id - kLinkBookBase;
    return i >= 0 && i < int32_t(app_.linkBooks.size()) ? app_.linkBooks[i].get() : nullptr;
}

formula::BookId CalcEngine::linkBookId(const std::shared_ptr<ExternalBook>& link)
{
    if (link->id == formula::NoBook) {
        link->id = kLinkBookBase + int32_t(app_.linkBooks.size());
        app_.linkBooks.push_back(link);
    }
    return link->id;
}

SheetData* CalcEngine::sheetOf(const formula::CellAddress& a) const
{
    auto* b = bookById(a.book);
    return b ? b->worksheetAt(a.sheet) : nullptr;
}

SheetData* CalcEngine::anySheet() const
{
    for (const auto& b : app_.books)
        for (const auto& s : b->sheets)
            if (!s->isChart)
                return s.get();
    return nullptr;
}

Value CalcEngine::fromVariant(const automation::Variant& v)
{
    if (v.isDate())
        return v.toDouble();
    return formula::fromVariant(v);
}

Value CalcEngine::cellValue(SheetData& sheet, int32_t row, int32_t col)
{
    auto* column = sheet.column(col);
    if (row < 1 || row > kMaxRows)
        return {};
    if (!column)
        return arrayMemberValue(sheet, row, col);
    const auto pos = column->locate(row - 1);
    const auto& blk = *pos.first;
    switch (blk.type) {
    case mdds::mtv::element_type_double:
        return number_block::at(*blk.data, pos.second);
    case mdds::mtv::element_type_string:
        return text_block::at(*blk.data, pos.second);
    case mdds::mtv::element_type_boolean: {
        bool b = false;
        bool_block::get_value(*blk.data, pos.second, b);
        return b;
    }
    case mdds::mtv::element_type_int32:
        return static_cast<formula::ErrorValue>(error_block::at(*blk.data, pos.second));
    case formula_element_type: {
        auto* fc = formula_block::at(*blk.data, pos.second);
        // Outside a recalculation a dirty cell shows its last value (manual mode).
        if (fc->dirty && recalculating_)
            compute(fc);
        return fc->value.get();
    }
    default:
        return arrayMemberValue(sheet, row, col);
    }
}

void CalcEngine::clearCell(SheetData& sheet, int32_t row, int32_t col)
{
    sheet.forgetFileText(row, col);
    clearContent(sheet, row, col);
}

void CalcEngine::clearContent(SheetData& sheet, int32_t row, int32_t col)
{
    auto* column = sheet.column(col);
    if (!column)
        return;
    auto pos = column->cells.position(row - 1);
    if (pos.first->type == mdds::mtv::element_type_empty)
        return;
    if (pos.first->type == formula_element_type) {
        auto* fc = formula_block::at(*pos.first->data, pos.second);
        if (fc->arrayTop)
            sheet.removeArrayAt(row, col);
        unregisterCell(fc);  // also out of the volatile and hidden-row sets
        if (fc->dirty)
            std::erase(dirty_, fc);
    }
    column->hint = column->cells.set_empty(row - 1, row - 1);
}

void CalcEngine::setConstant(SheetData& sheet, int32_t row, int32_t col, const Value& v, bool notify)
{
    // Only a formula needs unhooking; a constant is overwritten in place (clearing first
    // would split and re-merge the column's block).
    if (v.isEmpty() || sheet.formulaAt(row, col) || !sheet.rawFormulas.empty() || !sheet.cellMetadata.empty())
        clearCell(sheet, row, col);
    if (!v.isEmpty()) {
        auto& column = sheet.columnForWrite(col);
        auto& cells = column.cells;
        const std::size_t r = row - 1;
        switch (v.kind()) {
        case formula::ValueKind::Number:
            column.hint = cells.set(column.hint, r, v.number());
            break;
        case formula::ValueKind::Text:
            column.hint = cells.set(column.hint, r, v.text());
            break;
        case formula::ValueKind::Boolean:
            column.hint = cells.set(column.hint, r, v.boolean());
            break;
        case formula::ValueKind::Error:
            column.hint = cells.set(column.hint, r, static_cast<int32_t>(v.error()));
            break;
        default:
            column.hint = cells.set(column.hint, r, static_cast<int32_t>(automation::xlerr::Value));
        }
        sheet.maxRow = std::max(sheet.maxRow, row);
        sheet.maxCol = std::max(sheet.maxCol, col);
    }
    if (notify)
        cellChanged(sheet, row, col);
}

FormulaCell* CalcEngine::setFormula(SheetData& sheet, int32_t row, int32_t col,
                                    std::shared_ptr<const formula::Formula> f, const std::optional<Value>& cached,
                                    bool notify)
{
    auto& column = sheet.columnForWrite(col);
    // A cell written for the first time (a book being loaded, column by column) has
    // nothing to unhook: the hint finds it without a search from the top.
    if (column.cells.position(column.hint, row - 1).first->type == mdds::mtv::element_type_empty) {
        sheet.forgetFileText(row, col);
    } else {
        clearCell(sheet, row, col);
    }
    auto* fc = newFormulaCell(sheet, row, col, std::move(f), cached);
    column.hint = column.cells.set(column.hint, row - 1, fc);
    sheet.maxRow = std::max(sheet.maxRow, row);
    sheet.maxCol = std::max(sheet.maxCol, col);
    if (notify) {
        registerCell(fc);
        if (!cached)
            markDirty(fc);
        cellChanged(sheet, row, col);
    }
    return fc;
}

FormulaCell* CalcEngine::newFormulaCell(SheetData& sheet, int32_t row, int32_t col,
                                       std::shared_ptr<const formula::Formula> f, const std::optional<Value>& cached)
{
    auto* fc = new FormulaCell;
    fc->formula = std::move(f);
    fc->sheet = &sheet;
    fc->row = row;
    fc->col = col;
    if (cached)
        fc->value.set(*cached);
    return fc;
}

void CalcEngine::placeFormulaCells(SheetData& sheet, int32_t col, int32_t row, const std::vector<FormulaCell*>& cells)
{
    if (cells.empty())
        return;
    auto& column = sheet.columnForWrite(col);
    const std::size_t first = row - 1;
    auto pos = column.cells.position(column.hint, first);
    if (pos.first->type == mdds::mtv::element_type_empty && pos.second + cells.size() <= pos.first->size) {
        column.hint = column.cells.set(pos.first, first, cells.begin(), cells.end());
    } else {
        column.hint = pos.first;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const int32_t r = row + int32_t(k);
            if (column.cells.position(column.hint, r - 1).first->type != mdds::mtv::element_type_empty)
                clearContent(sheet, r, col);
            column.hint = column.cells.set(column.hint, r - 1, cells[k]);
        }
    }
    sheet.maxRow = std::max(sheet.maxRow, row + int32_t(cells.size()) - 1);
    sheet.maxCol = std::max(sheet.maxCol, col);
}

std::shared_ptr<const formula::Formula> CalcEngine::compile(std::string_view text, bool r1c1, int32_t row,
                                                           int32_t col)
{
    formula::ParseOptions o;
    o.style = r1c1 ? formula::RefStyle::R1C1 : formula::RefStyle::A1;
    o.row = row - 1;
    o.column = col - 1;
    auto r = formula::parseFormula(text, o);
    if (!r)
        raise(automation::err::ApplicationDefined, "The formula contains an error: " + r.error);
    return r.formula;
}

std::string CalcEngine::formulaText(const formula::Formula& f, BookData* book, int32_t row, int32_t col,
                                    bool r1c1) const
{
    formula::PrintOptions o;
    o.style = r1c1 ? formula::RefStyle::R1C1 : formula::RefStyle::A1;
    o.row = row - 1;
    o.column = col - 1;
    if (book)
        o.ownBook = book->name;
    // Another book prints as "[Book.xlsx]" while it is open, with its folder once closed.
    auto shownBook = [this, book](const formula::BookSpec& spec) -> formula::BookSpec {
        std::shared_ptr<ExternalBook> link;
        if (spec.index > 0 && book && spec.index <= int32_t(book->links.size()))
            link = book->links[spec.index - 1];
        std::string file = link ? link->file : spec.file;
        std::string folder = link ? link->folder : spec.folder;
        if (spec.index == 0 && file.empty())
            return spec;
        if (app_.findBook(file))
            return formula::BookSpec{"", file, 0};
        return formula::BookSpec{folder, file, 0};
    };
    // Most formulas name no other book: they print without the callback made.
    if (std::any_of(f.prefixes.begin(), f.prefixes.end(), [](const formula::SheetPrefix& p) { return !p.book.empty(); }))
        o.book = shownBook;
    return formula::printFormula(f, o);
}

std::string CalcEngine::formulaText(const FormulaCell& cell, bool r1c1) const
{
    return formulaText(*cell.formula, cell.sheet->book, cell.row, cell.col, r1c1);
}

}  // namespace xl::detail
