#include "src/calc_context.h"

#include "formula/parser.h"

#include <automation/text.h>

#include <algorithm>
#include <cmath>

namespace xl::detail {

using formula::Value;

Value CalcEngine::Host::cellValue(const formula::CellAddress& cell)
{
    if (cell.book >= kLinkBookBase) {
        auto* link = e_.linkBookById(cell.book);
        if (!link)
            return formula::ErrorValue::Ref;
        auto it = link->cells.find({cell.sheet, cell.row + 1, cell.column + 1});
        return it == link->cells.end() ? Value() : CalcEngine::fromVariant(it->second);
    }
    auto* sheet = e_.sheetOf(cell);
    if (!sheet)
        return formula::ErrorValue::Ref;
    return e_.cellValue(*sheet, cell.row + 1, cell.column + 1);
}

bool CalcEngine::Host::forEachCell(const formula::Area& area, formula::CellVisitor visit)
{
    if (area.book >= kLinkBookBase) {
        auto* link = e_.linkBookById(area.book);
        if (!link)
            return true;
        for (const auto& [key, v] : link->cells) {
            auto [s, r, c] = key;
            formula::CellAddress a{area.book, s, r - 1, c - 1};
            if (area.contains(a) && !visit(a, CalcEngine::fromVariant(v)))
                return false;
        }
        return true;
    }
    auto* book = e_.bookById(area.book);
    if (!book)
        return true;
    for (formula::SheetId s = area.firstSheet; s <= area.lastSheet; ++s) {
        auto* sheet = book->worksheetAt(s);
        if (!sheet)
            continue;
        int32_t lastCol = std::min<int32_t>(area.lastColumn + 1, int32_t(sheet->columns.size()));
        for (const auto& b : sheet->arrayBlocks)
            lastCol = std::max(lastCol, std::min(area.lastColumn + 1, b.col2));
        for (int32_t col = area.firstColumn + 1; col <= lastCol; ++col) {
            // Members of array formulas hold no cells: a column crossing one is read cell by cell.
            int32_t memberLast = 0;
            for (const auto& b : sheet->arrayBlocks)
                if (b.col1 <= col && col <= b.col2 && b.row1 <= area.lastRow + 1 && area.firstRow + 1 <= b.row2)
                    memberLast = std::max(memberLast, std::min(b.row2, area.lastRow + 1));
            if (memberLast > 0) {
                const int32_t last = std::max(memberLast, std::min(area.lastRow + 1, sheet->maxRow));
                for (int32_t row = area.firstRow + 1; row <= last; ++row) {
                    Value v = e_.cellValue(*sheet, row, col);
                    if (!v.isEmpty() && !visit(formula::CellAddress{area.book, s, row - 1, col - 1}, v))
                        return false;
                }
                continue;
            }
            auto* column = sheet->column(col);
            if (!column)
                continue;
            const std::size_t r1 = area.firstRow, r2 = std::min<std::size_t>(area.lastRow, sheet->maxRow);
            if (r1 > r2)
                continue;
            auto pos = column->cells.position(r1);
            std::size_t row = r1;
            auto blk = pos.first;
            std::size_t off = pos.second;
            while (blk != column->cells.end() && row <= r2) {
                const std::size_t n = std::min(blk->size - off, r2 - row + 1);
                if (blk->type != mdds::mtv::element_type_empty) {
                    for (std::size_t i = 0; i < n; ++i) {
                        formula::CellAddress a{area.book, s, int32_t(row + i), col - 1};
                        Value v;
                        switch (blk->type) {
                        case mdds::mtv::element_type_double:
                            v = number_block::at(*blk->data, off + i);
                            break;
                        case mdds::mtv::element_type_string:
                            v = text_block::at(*blk->data, off + i);
                            break;
                        case mdds::mtv::element_type_boolean: {
                            bool b = false;
                            bool_block::get_value(*blk->data, off + i, b);
                            v = b;
                            break;
                        }
                        case mdds::mtv::element_type_int32:
                            v = static_cast<formula::ErrorValue>(error_block::at(*blk->data, off + i));
                            break;
                        default: {
                            auto* fc = formula_block::at(*blk->data, off + i);
                            if (fc->dirty && e_.recalculating_)
                                e_.compute(fc);
                            v = fc->value.get();
                            if (v.isEmpty())
                                continue;
                        }
                        }
                        if (!visit(a, v))
                            return false;
                    }
                }
                row += n;
                off = 0;
                ++blk;
            }
        }
    }
    return true;
}

std::optional<formula::BookId> CalcEngine::Host::findBook(const formula::BookSpec& spec)
{
    BookData* own = e_.bookById(at.book);
    if (spec.index > 0) {
        if (!own || spec.index > int32_t(own->links.size()))
            return std::nullopt;
        auto& link = own->links[spec.index - 1];
        if (auto* open = e_.app_.findBook(link->file))
            return open->id;
        return e_.linkBookId(link);
    }
    // An open book by its file name (and its folder, when the formula names one).
    if (auto* open = e_.app_.findBook(spec.file); open && (spec.folder.empty() || open->folder == spec.folder))
        return open->id;
    // A closed book whose link values some open book keeps.
    for (const auto& b : e_.app_.books)
        for (const auto& link : b->links)
            if (automation::equalsNoCase(link->file, spec.file) &&
                (spec.folder.empty() || link->folder == spec.folder)) {
                if (auto* open = e_.app_.findBook(link->file))
                    return open->id;
                return e_.linkBookId(link);
            }
    return std::nullopt;
}

std::optional<formula::SheetId> CalcEngine::Host::findSheet(formula::BookId book, std::string_view name)
{
    if (book >= kLinkBookBase) {
        auto* link = e_.linkBookById(book);
        if (link)
            for (std::size_t i = 0; i < link->sheetNames.size(); ++i)
                if (automation::equalsNoCase(link->sheetNames[i], name))
                    return formula::SheetId(i);
        return std::nullopt;
    }
    auto* b = e_.bookById(book);
    if (!b)
        return std::nullopt;
    auto* s = b->findSheet(name);
    if (!s || s->isChart)
        return std::nullopt;
    return s->worksheetIndex();
}

int32_t CalcEngine::Host::sheetCount(formula::BookId book)
{
    if (book >= kLinkBookBase) {
        auto* link = e_.linkBookById(book);
        return link ? int32_t(link->sheetNames.size()) : 0;
    }
    auto* b = e_.bookById(book);
    return b ? b->worksheetCount() : 0;
}

std::string CalcEngine::Host::sheetName(formula::BookId book, formula::SheetId sheet)
{
    if (book >= kLinkBookBase) {
        auto* link = e_.linkBookById(book);
        return link && sheet >= 0 && sheet < int32_t(link->sheetNames.size()) ? link->sheetNames[sheet] : "";
    }
    auto* b = e_.bookById(book);
    auto* s = b ? b->worksheetAt(sheet) : nullptr;
    return s ? s->name : "";
}

std::string CalcEngine::Host::bookName(formula::BookId book)
{
    if (book >= kLinkBookBase) {
        auto* link = e_.linkBookById(book);
        return link ? link->file : "";
    }
    auto* b = e_.bookById(book);
    return b ? b->name : "";
}

std::string CalcEngine::Host::bookFolder(formula::BookId book)
{
    if (book >= kLinkBookBase) {
        auto* link = e_.linkBookById(book);
        return link ? link->folder : "";
    }
    auto* b = e_.bookById(book);
    return b ? b->folder : "";
}

std::optional<formula::NameDefinition> CalcEngine::Host::findName(formula::BookId book,
                                                                  std::optional<formula::SheetId> sheet,
                                                                  std::string_view name)
{
    if (book >= kLinkBookBase)
        return std::nullopt;  // names of closed books are not evaluated
    auto* b = e_.bookById(book);
    if (!b)
        return std::nullopt;
    const SheetData* local = sheet ? b->worksheetAt(*sheet) : nullptr;
    if (sheet && !local)
        return std::nullopt;
    auto* n = b->findName(name, local);
    if (!n || !n->formula)
        return std::nullopt;
    return formula::NameDefinition{n->formula, b->id};
}

std::optional<formula::Area> CalcEngine::Host::usedRange(formula::BookId book, formula::SheetId sheet)
{
    if (book >= kLinkBookBase) {
        auto* link = e_.linkBookById(book);
        if (!link)
            return std::nullopt;
        int32_t rows = 0, cols = 0;
        for (const auto& [key, v] : link->cells)
            if (std::get<0>(key) == sheet) {
                rows = std::max(rows, std::get<1>(key));
                cols = std::max(cols, std::get<2>(key));
            }
        if (rows == 0)
            return std::nullopt;
        return formula::Area{book, sheet, sheet, 0, rows - 1, 0, cols - 1};
    }
    auto* b = e_.bookById(book);
    auto* s = b ? b->worksheetAt(sheet) : nullptr;
    if (!s || s->maxRow == 0)
        return std::nullopt;
    return formula::Area{book, sheet, sheet, 0, s->maxRow - 1, 0, s->maxCol - 1};
}

Value CalcEngine::Host::cellInfo(std::string_view infoType, const formula::CellAddress& cell)
{
    auto* s = e_.sheetOf(cell);
    if (!s)
        return formula::ErrorValue::Value;
    if (infoType == "width")
        return std::floor(s->columnWidth(cell.column + 1));
    if (infoType == "format")  // the code itself; CELL shortens it
        return s->book->style(s->styleAt(cell.row + 1, cell.column + 1)).numberFormat;
    if (infoType == "protect")
        return s->book->style(s->styleAt(cell.row + 1, cell.column + 1)).locked ? 1.0 : 0.0;
    if (infoType == "filename")
        return s->book->folder.empty() ? std::string()
                                       : s->book->folder + "/[" + s->book->name + "]" + s->name;
    if (infoType == "prefix" || infoType == "color" || infoType == "parentheses")
        return infoType == "prefix" ? Value(std::string()) : Value(0.0);
    return formula::ErrorValue::Value;
}

bool CalcEngine::Host::date1904(formula::BookId book)
{
    auto* b = e_.bookById(book);
    return b && b->date1904;
}

const formula::Formula* CalcEngine::Host::cellFormula(const formula::CellAddress& cell)
{
    auto* s = e_.sheetOf(cell);
    auto* fc = s ? s->formulaAt(cell.row + 1, cell.column + 1) : nullptr;
    return fc ? fc->formula.get() : nullptr;
}

bool CalcEngine::Host::rowHidden(formula::BookId book, formula::SheetId sheet, int32_t row)
{
    auto* s = e_.sheetOf({book, sheet, row, 0});
    return s && s->rowIsHidden(row + 1);
}

std::optional<std::string> CalcEngine::Host::phoneticText(const formula::CellAddress& cell)
{
    auto* s = cell.book < kLinkBookBase ? e_.sheetOf(cell) : nullptr;
    if (!s || !s->book->source)
        return std::nullopt;
    const Value v = e_.cellValue(*s, cell.row + 1, cell.column + 1);
    return v.isText() ? s->book->source->phoneticReading(v.text()) : std::nullopt;
}

std::optional<formula::TableInfo> CalcEngine::Host::findTable(formula::BookId book, std::string_view name)
{
    auto* b = book < kLinkBookBase ? e_.bookById(book) : nullptr;
    if (!b)
        return std::nullopt;
    formula::SheetId s = 0;
    for (const auto& sheet : b->sheets) {
        if (sheet->isChart)
            continue;
        for (const auto& t : sheet->tables)
            if (automation::equalsNoCase(t.name, name))
                return info(book, s, t);
        ++s;
    }
    return std::nullopt;
}

std::optional<formula::TableInfo> CalcEngine::Host::tableAt(const formula::CellAddress& cell)
{
    if (auto* sheet = e_.sheetOf(cell))
        for (const auto& t : sheet->tables)
            if (t.range.contains(cell.row + 1, cell.column + 1))
                return info(cell.book, cell.sheet, t);
    return std::nullopt;
}

std::shared_ptr<const formula::PivotModel> CalcEngine::Host::pivotTableAt(const formula::Area& area)
{
    // A table whose definition was not read is still a pivot table: its values are
    // not worked out (#N/A), rather than missing (#REF!).
    static const auto unread = [] {
        auto m = std::make_shared<formula::PivotModel>();
        m->unsupported = "its definition was not read";
        return m;
    }();
    for (formula::SheetId s = area.firstSheet; s <= area.lastSheet; ++s) {
        auto* sheet = e_.sheetOf({area.book, s, area.firstRow, area.firstColumn});
        if (!sheet)
            continue;
        for (auto it = sheet->pivots.rbegin(); it != sheet->pivots.rend(); ++it) {
            const CellRect& r = (*it)->range2;
            const formula::Area place{area.book, s, s, r.row1 - 1, r.row2 - 1, r.col1 - 1, r.col2 - 1};
            if (place.overlaps(area))
                return (*it)->model ? (*it)->model : unread;
        }
    }
    return nullptr;
}

formula::TableInfo CalcEngine::Host::info(formula::BookId book, formula::SheetId sheet, const TableData& t)
{
    return {{book, sheet, sheet, t.range.row1 - 1, t.range.row2 - 1, t.range.col1 - 1, t.range.col2 - 1},
            t.headerRows,
            t.totalsRows,
            t.columns};
}

// --- Evaluation at a cell ---------------------------------------------------------

formula::EvalContext& CalcEngine::context(SheetData& sheet, int32_t row, int32_t col)
{
    host_->at = {sheet.book->id, sheet.worksheetIndex(), row - 1, col - 1};
    return *host_;
}

Value CalcEngine::evaluate(std::string_view text, SheetData& sheet, int32_t row, int32_t col, formula::EvalMode mode)
{
    formula::ParseOptions o;
    o.row = row - 1;
    o.column = col - 1;
    auto r = formula::parseFormula(text, o);
    if (!r)
        return formula::ErrorValue::Name;
    return evaluate(*r.formula, sheet, row, col, mode);
}

Value CalcEngine::evaluate(const formula::Formula& f, SheetData& sheet, int32_t row, int32_t col,
                           formula::EvalMode mode)
{
    const auto saved = host_->at;
    auto& ctx = context(sheet, row, col);
    Value v = formula::evaluate(f, ctx, mode);
    host_->at = saved;
    return v;
}

}  // namespace xl::detail
