#include "calc_engine.h"

#include "xl/application.h"
#include "xl/sheet.h"

#include "formula/parser.h"
#include "formula/printer.h"

#include <automation/text.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace xl::detail {

using formula::Value;

// Areas of at most this many cells listen cell by cell; larger ones go into the R-tree.
constexpr int64_t kSmallArea = 16;

namespace {
// Calls f for each formula cell of a column's block, fetching cells a few ahead: the
// cells lie apart in memory, and a walk over many of them would wait on each.
template <class Block, class F>
void forEachCellOf(const Block& blk, F&& f)
{
    constexpr std::size_t ahead = 8;
    const std::size_t n = blk.size;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + ahead < n)
            __builtin_prefetch(formula_block::at(*blk.data, i + ahead));
        f(formula_block::at(*blk.data, i));
    }
}
}  // namespace

// --- The evaluation context over the store ----------------------------------------------

class CalcEngine::Host : public formula::EvalContext {
public:
    explicit Host(CalcEngine& e) : e_(e) {}

    formula::CellAddress at;

    formula::CellAddress caller() const override { return at; }

    Value cellValue(const formula::CellAddress& cell) override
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

    bool forEachCell(const formula::Area& area, formula::CellVisitor visit) override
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
            const int32_t lastCol = std::min<int32_t>(area.lastColumn + 1, int32_t(sheet->columns.size()));
            for (int32_t col = area.firstColumn + 1; col <= lastCol; ++col) {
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

    std::optional<formula::BookId> findBook(const formula::BookSpec& spec) override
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

    std::optional<formula::SheetId> findSheet(formula::BookId book, std::string_view name) override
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

    int32_t sheetCount(formula::BookId book) override
    {
        if (book >= kLinkBookBase) {
            auto* link = e_.linkBookById(book);
            return link ? int32_t(link->sheetNames.size()) : 0;
        }
        auto* b = e_.bookById(book);
        return b ? b->worksheetCount() : 0;
    }

    std::string sheetName(formula::BookId book, formula::SheetId sheet) override
    {
        if (book >= kLinkBookBase) {
            auto* link = e_.linkBookById(book);
            return link && sheet >= 0 && sheet < int32_t(link->sheetNames.size()) ? link->sheetNames[sheet] : "";
        }
        auto* b = e_.bookById(book);
        auto* s = b ? b->worksheetAt(sheet) : nullptr;
        return s ? s->name : "";
    }

    std::string bookName(formula::BookId book) override
    {
        if (book >= kLinkBookBase) {
            auto* link = e_.linkBookById(book);
            return link ? link->file : "";
        }
        auto* b = e_.bookById(book);
        return b ? b->name : "";
    }

    std::string bookFolder(formula::BookId book) override
    {
        if (book >= kLinkBookBase) {
            auto* link = e_.linkBookById(book);
            return link ? link->folder : "";
        }
        auto* b = e_.bookById(book);
        return b ? b->folder : "";
    }

    std::optional<formula::NameDefinition> findName(formula::BookId book, std::optional<formula::SheetId> sheet,
                                                    std::string_view name) override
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

    std::optional<formula::Area> usedRange(formula::BookId book, formula::SheetId sheet) override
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

    Value cellInfo(std::string_view infoType, const formula::CellAddress& cell) override
    {
        auto* s = e_.sheetOf(cell);
        if (!s)
            return formula::ErrorValue::Value;
        if (infoType == "width")
            return std::floor(s->columnWidth(cell.column + 1));
        if (infoType == "format") {
            const auto& st = s->book->style(s->styleAt(cell.row + 1, cell.column + 1));
            return st.numberFormat == "General" ? Value("G") : Value(st.numberFormat);
        }
        if (infoType == "protect")
            return s->book->style(s->styleAt(cell.row + 1, cell.column + 1)).locked ? 1.0 : 0.0;
        if (infoType == "filename")
            return s->book->folder.empty() ? std::string()
                                           : s->book->folder + "/[" + s->book->name + "]" + s->name;
        if (infoType == "prefix" || infoType == "color" || infoType == "parentheses")
            return infoType == "prefix" ? Value(std::string()) : Value(0.0);
        return formula::ErrorValue::Value;
    }

    bool date1904(formula::BookId book) override
    {
        auto* b = e_.bookById(book);
        return b && b->date1904;
    }

    const formula::Formula* cellFormula(const formula::CellAddress& cell) override
    {
        auto* s = e_.sheetOf(cell);
        auto* fc = s ? s->formulaAt(cell.row + 1, cell.column + 1) : nullptr;
        return fc ? fc->formula.get() : nullptr;
    }

    bool rowHidden(formula::BookId book, formula::SheetId sheet, int32_t row) override
    {
        auto* s = e_.sheetOf({book, sheet, row, 0});
        return s && s->rowIsHidden(row + 1);
    }

    std::optional<formula::TableInfo> findTable(formula::BookId book, std::string_view name) override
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

    std::optional<formula::TableInfo> tableAt(const formula::CellAddress& cell) override
    {
        if (auto* sheet = e_.sheetOf(cell))
            for (const auto& t : sheet->tables)
                if (t.range.contains(cell.row + 1, cell.column + 1))
                    return info(cell.book, cell.sheet, t);
        return std::nullopt;
    }

private:
    static formula::TableInfo info(formula::BookId book, formula::SheetId sheet, const TableData& t)
    {
        return {{book, sheet, sheet, t.range.row1 - 1, t.range.row2 - 1, t.range.col1 - 1, t.range.col2 - 1},
                t.headerRows,
                t.totalsRows,
                t.columns};
    }

    CalcEngine& e_;
};

// --- Engine ----------------------------------------------------------------------------------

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

formula::EvalContext& CalcEngine::context(SheetData& sheet, int32_t row, int32_t col)
{
    host_->at = {sheet.book->id, sheet.worksheetIndex(), row - 1, col - 1};
    return *host_;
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
    if (!column || row < 1 || row > kMaxRows)
        return {};
    auto pos = column->cells.position(column->hint, row - 1);
    column->hint = pos.first;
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
        return {};
    }
}

void CalcEngine::clearCell(SheetData& sheet, int32_t row, int32_t col)
{
    if (!sheet.rawFormulas.empty())
        sheet.rawFormulas.erase(SheetData::cellKey(row, col));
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
    if (v.isEmpty() || sheet.formulaAt(row, col) || !sheet.rawFormulas.empty())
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
        if (!sheet.rawFormulas.empty())
            sheet.rawFormulas.erase(SheetData::cellKey(row, col));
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
    // Another book prints as "[Book.xlsx]" while it is open, with its folder once closed.
    o.book = [this, book](const formula::BookSpec& spec) -> formula::BookSpec {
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
    return formula::printFormula(f, o);
}

std::string CalcEngine::formulaText(const FormulaCell& cell, bool r1c1) const
{
    return formulaText(*cell.formula, cell.sheet->book, cell.row, cell.col, r1c1);
}

// --- Dependencies ------------------------------------------------------------------------

void CalcEngine::precedentAreas(FormulaCell* cell, std::vector<formula::Area>& areas)
{
    const auto& f = *cell->formula;
    if (plans_ && f.names.empty() && f.structured.empty()) {
        auto& p = *plans_;
        if (p.sheet != cell->sheet) {
            p.byFormula.clear();
            p.sheet = cell->sheet;
            p.sheetIndex = cell->sheet->worksheetIndex();
            p.last = nullptr;
        }
        if (p.last != &f) {
            auto [it, fresh] = p.byFormula.try_emplace(&f);
            if (fresh) {
                host_->at = {cell->sheet->book->id, p.sheetIndex, cell->row - 1, cell->col - 1};
                it->second = formula::StaticDependencies::of(f, host_->at, *host_);
            }
            p.last = &f;
            p.lastPlan = &it->second;
        }
        if (*p.lastPlan) {
            (*p.lastPlan)->areasAt(cell->row - 1, cell->col - 1, areas);
            cell->isVolatile = f.isVolatile() || f.hasDynamicReferences();
            return;
        }
    }
    auto& ctx = context(*cell->sheet, cell->row, cell->col);
    auto deps = formula::dependenciesOf(f, host_->at, ctx);
    areas.insert(areas.end(), deps.areas.begin(), deps.areas.end());
    bool isVolatile = f.isVolatile() || f.hasDynamicReferences() || deps.dynamic;
    // Names are resolved here, as seen from the cell, so that a change below a name reaches it.
    for (const auto& use : deps.names) {
        auto def = ctx.findName(use.book, use.sheet, use.name);
        if (!def)
            def = ctx.findName(use.book, std::nullopt, use.name);
        if (def && def->formula) {
            auto inner = formula::dependenciesOf(*def->formula, host_->at, ctx);
            areas.insert(areas.end(), inner.areas.begin(), inner.areas.end());
            if (inner.dynamic || def->formula->isVolatile() || def->formula->hasDynamicReferences())
                isVolatile = true;
        }
    }
    cell->isVolatile = isVolatile;
}

template <class F>
void CalcEngine::forEachPrecedent(FormulaCell* cell, F&& f)
{
    std::vector<formula::Area> areas;
    areas.swap(areaBuffer_);
    areas.clear();
    precedentAreas(cell, areas);
    for (const auto& a : areas) {
        if (a.book >= kLinkBookBase)
            continue;
        if (plans_ && a.firstSheet == a.lastSheet && a.book == plans_->areaBook && a.firstSheet == plans_->areaSheet) {
            // In bulk the books and sheets stay as they are: the last one found serves again.
            if (plans_->areaSheetData)
                f(*plans_->areaSheetData, a);
            continue;
        }
        auto* book = bookById(a.book);
        if (!book)
            continue;
        for (formula::SheetId s = a.firstSheet; s <= a.lastSheet; ++s) {
            auto* sheet = book->worksheetAt(s);
            if (plans_ && a.firstSheet == a.lastSheet) {
                plans_->areaBook = a.book;
                plans_->areaSheet = s;
                plans_->areaSheetData = sheet;
            }
            if (sheet)
                f(*sheet, a);
        }
    }
    areas.swap(areaBuffer_);
}

void CalcEngine::registerCell(FormulaCell* cell)
{
    if (cell->registered)
        unregisterCell(cell);
    forEachPrecedent(cell, [&](SheetData& sheet, const formula::Area& a) {
        if (int64_t(a.rows()) * a.columns() <= kSmallArea) {
            for (int32_t c = a.firstColumn; c <= a.lastColumn; ++c)
                for (int32_t r = a.firstRow; r <= a.lastRow; ++r)
                    addListener(sheet, r + 1, c + 1, cell);
            return;
        }
        const mdds::rtree<int32_t, FormulaCell*>::extent_type extent{{a.firstRow + 1, a.firstColumn + 1},
                                                                      {a.lastRow + 1, a.lastColumn + 1}};
        auto& tree = areaListeners_[&sheet].areas;
        if (bulk_ && tree.empty())
            (*bulk_)[&sheet].insert(extent, cell);
        else
            tree.insert(extent, cell);
    });
    if (cell->isVolatile)
        volatiles_.insert(cell);
    if (cell->formula->readsHiddenRows())
        hiddenRowReaders_.insert(cell);
    cell->registered = true;
}

void CalcEngine::unregisterCell(FormulaCell* cell)
{
    if (!cell->registered)
        return;
    forEachPrecedent(cell, [&](SheetData& sheet, const formula::Area& a) {
        if (int64_t(a.rows()) * a.columns() <= kSmallArea) {
            for (int32_t c = a.firstColumn; c <= a.lastColumn; ++c)
                for (int32_t r = a.firstRow; r <= a.lastRow; ++r)
                    removeListener(sheet, r + 1, c + 1, cell);
            return;
        }
        auto lit = areaListeners_.find(&sheet);
        if (lit == areaListeners_.end())
            return;
        auto& tree = lit->second.areas;
        auto res = tree.search({{a.firstRow + 1, a.firstColumn + 1}, {a.lastRow + 1, a.lastColumn + 1}},
                               mdds::rtree<int32_t, FormulaCell*>::search_type::match);
        for (auto it = res.begin(); it != res.end(); ++it)
            if (*it == cell) {
                tree.erase(it);
                break;
            }
    });
    volatiles_.erase(cell);
    hiddenRowReaders_.erase(cell);
    cell->registered = false;
}

void CalcEngine::rebuildListeners()
{
    for (auto& b : app_.books)
        for (auto& sheet : b->sheets)
            for (auto& col : sheet->columns)
                if (col)
                    col->dropListeners();
    areaListeners_.clear();
    volatiles_.clear();
    hiddenRowReaders_.clear();
    std::vector<FormulaCell*> all;
    collectAll(all);
    for (auto* c : all)
        c->registered = false;
    for (auto& b : app_.books)
        registerBook(*b, false);
}

void CalcEngine::addListener(SheetData& sheet, int32_t row, int32_t col, FormulaCell* cell)
{
    auto& column = sheet.columnForWrite(col);
    const auto word = reinterpret_cast<uint64_t>(cell);
    if (!gatherListeners_) {
        addListenerWord(column, row, word);
        return;
    }
    // Cells filled down a column listen to consecutive cells (B2 to A2, B3 to A3...):
    // such a run goes into the column in one write instead of a write per cell, once it
    // is this long (so that few wait however long the column) or broken off.
    constexpr std::size_t kRunListeners = 1024;
    auto& run = column.pendingListeners;
    if (run.empty() || row != column.pendingRow + int32_t(run.size())) {
        if (run.empty())
            pendingListeners_.push_back(&column);  // a column may be listed again: an empty run writes nothing
        else
            writeListenerRun(column);
        column.pendingRow = row;
    }
    run.push_back(word);
    if (run.size() == kRunListeners)
        writeListenerRun(column);
}

void CalcEngine::addListenerWord(Column& column, int32_t row, uint64_t word)
{
    auto pos = column.listeners.position(column.listenerHint, row - 1);
    column.listenerHint = pos.first;
    if (pos.first->type == mdds::mtv::element_type_uint64) {
        auto& w = listener_word_block::at(*pos.first->data, pos.second);
        if (isListenerList(w)) {
            listenerList(w)->cells.push_back(reinterpret_cast<FormulaCell*>(word));
        } else {
            auto* list = new ListenerList;
            list->cells = {reinterpret_cast<FormulaCell*>(w), reinterpret_cast<FormulaCell*>(word)};
            w = reinterpret_cast<uint64_t>(list) | 1u;
        }
        return;
    }
    column.listenerHint = column.listeners.set(pos.first, row - 1, word);
}

void CalcEngine::writeListenerRun(Column& column)
{
    auto& run = column.pendingListeners;
    if (run.empty())
        return;
    const std::size_t first = column.pendingRow - 1;
    auto pos = column.listeners.position(column.listenerHint, first);
    if (pos.first->type == mdds::mtv::element_type_empty && pos.second + run.size() <= pos.first->size) {
        column.listenerHint = column.listeners.set(pos.first, first, run.begin(), run.end());
    } else {
        // Some of the cells have listeners already: the run joins them cell by cell.
        column.listenerHint = pos.first;
        for (std::size_t k = 0; k < run.size(); ++k)
            addListenerWord(column, column.pendingRow + int32_t(k), run[k]);
    }
    run.clear();
}

void CalcEngine::writePendingListeners()
{
    for (auto* column : pendingListeners_) {
        writeListenerRun(*column);
        column->pendingListeners.shrink_to_fit();  // no memory kept per column
    }
    pendingListeners_.clear();
}

void CalcEngine::removeListener(SheetData& sheet, int32_t row, int32_t col, FormulaCell* cell)
{
    if (!pendingListeners_.empty())
        writePendingListeners();
    auto* column = sheet.column(col);
    if (!column)
        return;
    auto pos = column->listeners.position(column->listenerHint, row - 1);
    column->listenerHint = pos.first;
    if (pos.first->type != mdds::mtv::element_type_uint64)
        return;
    auto& w = listener_word_block::at(*pos.first->data, pos.second);
    if (isListenerList(w)) {
        auto* list = listenerList(w);
        auto& v = list->cells;
        if (auto p = std::find(v.begin(), v.end(), cell); p != v.end())
            v.erase(p);
        if (v.size() == 1) {
            w = reinterpret_cast<uint64_t>(v.front());
            delete list;
        }
        return;
    }
    if (w == reinterpret_cast<uint64_t>(cell))
        column->listenerHint = column->listeners.set_empty(row - 1, row - 1);
}

template <class F>
void CalcEngine::forEachListener(const SheetData* sheet, int32_t row, int32_t col, F&& f)
{
    if (!pendingListeners_.empty())
        writePendingListeners();
    if (auto* column = sheet->column(col)) {
        auto pos = column->listeners.position(column->listenerHint, row - 1);
        column->listenerHint = pos.first;
        if (pos.first->type == mdds::mtv::element_type_uint64) {
            const auto w = listener_word_block::at(*pos.first->data, pos.second);
            if (isListenerList(w)) {
                for (auto* cell : listenerList(w)->cells)
                    f(cell);
            } else {
                f(reinterpret_cast<FormulaCell*>(w));
            }
        }
    }
    if (auto lit = areaListeners_.find(sheet); lit != areaListeners_.end() && !lit->second.areas.empty()) {
        auto res = lit->second.areas.search({row, col}, mdds::rtree<int32_t, FormulaCell*>::search_type::overlap);
        for (auto* cell : res)
            f(cell);
    }
}

void CalcEngine::markDirty(FormulaCell* cell)
{
    if (cell->dirty)
        return;
    cell->dirty = true;
    dirty_.push_back(cell);
    toVisit_.push_back(cell);
}

void CalcEngine::propagate()
{
    while (!toVisit_.empty()) {
        auto* cell = toVisit_.back();
        toVisit_.pop_back();
        forEachListener(cell->sheet, cell->row, cell->col, [this](FormulaCell* d) { markDirty(d); });
    }
}

void CalcEngine::rowsShownOrHidden()
{
    for (auto* c : hiddenRowReaders_)
        markDirty(c);
    propagate();
    if (automatic() && !recalculating_)
        runRecalc(false);
}

void CalcEngine::cellChanged(SheetData& sheet, int32_t row, int32_t col)
{
    forEachListener(&sheet, row, col, [this](FormulaCell* d) { markDirty(d); });
    propagate();
    sheet.book->saved = false;
    if (automatic() && !recalculating_)
        runRecalc(false);
}

void CalcEngine::blockChanged(SheetData& sheet, const CellRect& block)
{
    if (block.count() <= 4096) {
        for (int32_t r = block.row1; r <= block.row2; ++r)
            for (int32_t c = block.col1; c <= block.col2; ++c)
                forEachListener(&sheet, r, c, [this](FormulaCell* d) { markDirty(d); });
    } else {
        for (int32_t c = block.col1; c <= std::min<int32_t>(block.col2, int32_t(sheet.columns.size())); ++c) {
            auto* column = sheet.column(c);
            if (!column)
                continue;
            for (const auto& blk : column->listeners) {
                if (blk.type != mdds::mtv::element_type_uint64)
                    continue;
                for (std::size_t i = 0; i < blk.size; ++i) {
                    const int32_t r = int32_t(blk.position + i) + 1;
                    if (r < block.row1 || r > block.row2)
                        continue;
                    const auto w = listener_word_block::at(*blk.data, i);
                    if (isListenerList(w)) {
                        for (auto* d : listenerList(w)->cells)
                            markDirty(d);
                    } else {
                        markDirty(reinterpret_cast<FormulaCell*>(w));
                    }
                }
            }
        }
        if (auto lit = areaListeners_.find(&sheet); lit != areaListeners_.end()) {
            auto res = lit->second.areas.search({{block.row1, block.col1}, {block.row2, block.col2}},
                                                mdds::rtree<int32_t, FormulaCell*>::search_type::overlap);
            for (auto* d : res)
                markDirty(d);
        }
    }
    propagate();
    sheet.book->saved = false;
    if (automatic() && !recalculating_)
        runRecalc(false);
}

void CalcEngine::formulasPlaced(SheetData& sheet, const CellRect& block)
{
    for (int32_t c = block.col1; c <= std::min(block.col2, sheet.maxCol); ++c)
        for (int32_t r = block.row1; r <= std::min(block.row2, sheet.maxRow); ++r)
            if (auto* fc = sheet.formulaAt(r, c)) {
                if (!fc->arrayMember)
                    registerCell(fc);
                markDirty(fc);
            }
    blockChanged(sheet, block);
}

void CalcEngine::namesChanged()
{
    rebuildListeners();
    std::vector<FormulaCell*> all;
    collectAll(all);
    for (auto* c : all)
        markDirty(c);
    toVisit_.clear();
    if (automatic() && !recalculating_)
        runRecalc(false);
}

bool CalcEngine::mayReachAnotherBook(const FormulaCell& cell)
{
    const auto& f = *cell.formula;
    return cell.isVolatile || f.hasDynamicReferences() || !f.names.empty() || !f.links.empty() || !f.structured.empty() ||
           namesAnotherBook(f);
}

void CalcEngine::rebuildAndMark(const std::function<bool(const formula::Formula&)>& affected)
{
    // Formulas that name no sheet, book, table or defined name listen only on their own
    // sheet, whatever books or sheets come and go: with nothing else, a rebuild would
    // put back what is there. `affected` answers by the formula alone, so a cell that
    // shares the formula of the cell before it (a filled column) shares its answers.
    std::vector<FormulaCell*> marked;
    bool rebuild = false;
    const formula::Formula* last = nullptr;
    bool lastVolatile = false, lastAffected = false, lastMayChange = false;
    forEachFormulaCell([&](FormulaCell* c) {
        const auto* f = c->formula.get();
        if (f != last || c->isVolatile != lastVolatile) {
            last = f;
            lastVolatile = c->isVolatile;
            lastAffected = affected(*f);
            lastMayChange = lastAffected || !f->prefixes.empty() || mayReachAnotherBook(*c);
        }
        rebuild = rebuild || lastMayChange;
        if (lastAffected)
            marked.push_back(c);
    });
    if (rebuild)
        rebuildListeners();
    for (auto* c : marked)
        markDirty(c);
    propagate();
    if (automatic() && !recalculating_)
        runRecalc(false);
}

bool CalcEngine::namesAnotherBook(const formula::Formula& f)
{
    for (const auto& p : f.prefixes)
        if (!p.book.empty())
            return true;
    return false;
}

bool CalcEngine::hasSheetRange(const formula::Formula& f)
{
    for (const auto& p : f.prefixes)
        if (!p.lastSheet.empty())
            return true;
    return false;
}

CalcEngine::NameChange::NameChange(CalcEngine& e) : e_(e)
{
    std::vector<FormulaCell*> all;
    e_.collectAll(all);
    for (auto* c : all)
        if (!c->formula->names.empty() && c->registered) {
            e_.unregisterCell(c);
            cells_.push_back(c);
        }
}

CalcEngine::NameChange::~NameChange()
{
    for (auto* c : cells_) {
        e_.registerCell(c);
        e_.markDirty(c);
    }
    e_.propagate();
    if (e_.automatic() && !e_.recalculating_) {
        try {
            e_.runRecalc(false);
        } catch (...) {
        }
    }
}

void CalcEngine::forgetSheet(SheetData& sheet)
{
    for (auto& col : sheet.columns) {
        if (!col)
            continue;
        for (const auto& blk : col->cells)
            if (blk.type == formula_element_type)
                for (std::size_t i = 0; i < blk.size; ++i) {
                    auto* fc = formula_block::at(*blk.data, i);
                    unregisterCell(fc);
                    fc->dirty = false;
                }
    }
    std::erase_if(dirty_, [&](FormulaCell* c) { return c->sheet == &sheet; });
    areaListeners_.erase(&sheet);
    circular_.erase(&sheet);
}

void CalcEngine::forgetBook(BookData& book)
{
    // The few formulas that may listen in another book let go one by one; the book's own
    // listeners then go column by column rather than cell by cell.
    for (auto& sheet : book.sheets)
        for (auto& col : sheet->columns)
            if (col)
                for (const auto& blk : col->cells)
                    if (blk.type == formula_element_type)
                        forEachCellOf(blk, [this](FormulaCell* fc) {
                            if (fc->registered && mayReachAnotherBook(*fc))
                                unregisterCell(fc);
                        });
    for (auto& sheet : book.sheets) {
        for (auto& col : sheet->columns) {
            if (!col)
                continue;
            col->dropListeners();
            for (const auto& blk : col->cells)
                if (blk.type == formula_element_type)
                    forEachCellOf(blk, [](FormulaCell* fc) {
                        fc->registered = false;
                        fc->dirty = false;
                    });
        }
        areaListeners_.erase(sheet.get());
        circular_.erase(sheet.get());
    }
    const auto inBook = [&](const FormulaCell* c) { return c->sheet && c->sheet->book == &book; };
    std::erase_if(volatiles_, inBook);
    std::erase_if(hiddenRowReaders_, inBook);
    std::erase_if(dirty_, inBook);
}

void CalcEngine::registerBook(BookData& book, bool markLoaded)
{
    // Cells loaded without a value are marked once every listener is in place, so that
    // the marks reach the formulas reading them through areas too.
    std::vector<FormulaCell*> uncalculated;
    {
        // Area listeners of a whole book are packed into their R-trees at once.
        std::unordered_map<const SheetData*, mdds::rtree<int32_t, FormulaCell*>::bulk_loader> loaders;
        bulk_ = &loaders;
        Plans plans;
        plans_ = &plans;
        gatherListeners_ = true;
        struct Done {
            CalcEngine& e;
            decltype(loaders)& l;
            ~Done()
            {
                e.gatherListeners_ = false;
                e.writePendingListeners();
                e.bulk_ = nullptr;
                e.plans_ = nullptr;
                for (auto& [sheet, loader] : l)
                    e.areaListeners_[sheet].areas = loader.pack();
            }
        } done{*this, loaders};
        for (auto& sheet : book.sheets)
            for (auto& col : sheet->columns) {
                if (!col)
                    continue;
                for (const auto& blk : col->cells)
                    if (blk.type == formula_element_type)
                        forEachCellOf(blk, [&](FormulaCell* fc) {
                            if (!fc->arrayMember)
                                registerCell(fc);
                            if (markLoaded && fc->dirty)
                                uncalculated.push_back(fc);
                        });
            }
    }
    for (auto* fc : uncalculated) {
        fc->dirty = false;
        markDirty(fc);
    }
    propagate();
}

template <class F>
void CalcEngine::forEachFormulaCell(F&& f)
{
    for (auto& book : app_.books)
        for (auto& sheet : book->sheets)
            for (auto& col : sheet->columns) {
                if (!col)
                    continue;
                for (const auto& blk : col->cells)
                    if (blk.type == formula_element_type)
                        forEachCellOf(blk, f);
            }
}

void CalcEngine::collectAll(std::vector<FormulaCell*>& out)
{
    forEachFormulaCell([&out](FormulaCell* c) { out.push_back(c); });
}

// --- Recalculation --------------------------------------------------------------------------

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

// --- Evaluate ------------------------------------------------------------------------------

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
