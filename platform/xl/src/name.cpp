#include "xl/name.h"

#include "src/address.h"
#include "src/calc_engine.h"
#include "src/store.h"

#include "xl/range.h"
#include "xl/workbook.h"
#include "xl/worksheet.h"

#include "formula/parser.h"
#include "formula/printer.h"

namespace xl {

using detail::raise;

Name::Name(std::shared_ptr<detail::NameData> d) : d_(std::move(d)) {}

namespace detail {
// The cell relative names are shown from: the active cell of the active sheet.
std::pair<int32_t, int32_t> activeCellOf(const BookData& book)
{
    const BookData* b = book.app && book.app->active ? book.app->active : &book;
    if (b->sheets.empty())
        return {1, 1};
    const auto& s = b->sheets[b->activeSheet];
    return {s->activeRow, s->activeCol};
}

SheetData* evaluationSheet(const NameData& n)
{
    if (n.localSheet)
        return n.localSheet;
    for (const auto& s : n.book->sheets)
        if (!s->isChart)
            return s.get();
    return nullptr;
}
}  // namespace detail

std::string Name::Name_() const
{
    d_->check();
    if (d_->localSheet)
        return detail::sheetPrefix(d_->localSheet->name) + "!" + d_->name;
    return d_->name;
}

std::string Name::NameLocal() const { return Name_(); }

void Name::setName(const std::string& name)
{
    d_->check();
    if (name.empty() || d_->book->findName(name, d_->localSheet))
        raise(automation::err::ApplicationDefined);
    detail::CalcEngine::NameChange change(*d_->book->app->calc);
    d_->name = name;
}

automation::ObjectRef Name::getParent() const
{
    d_->check();
    if (d_->localSheet)
        return detail::sheetObject(d_->localSheet);
    return detail::bookObject(d_->book);
}

WorkbookPtr Name::parentWorkbook() const { return std::dynamic_pointer_cast<Workbook>(getParent()); }
WorksheetPtr Name::parentWorksheet() const { return std::dynamic_pointer_cast<Worksheet>(getParent()); }

// A deleted name of an open book still tells its application; a closed book's raises.
ApplicationPtr Name::getApplication() const
{
    if (!d_->book)
        raise(err::ObjectDisconnected);
    return detail::applicationObject(*d_->book);
}

int32_t Name::Index() const
{
    d_->check();
    for (std::size_t i = 0; i < d_->book->names.size(); ++i)
        if (d_->book->names[i] == d_)
            return int32_t(i) + 1;
    return 0;
}

namespace {
std::string text(const detail::NameData& d, bool r1c1)
{
    if (d.fileText)
        return "=" + *d.fileText;
    if (!d.formula)
        return "=#REF!";
    auto [row, col] = detail::activeCellOf(*d.book);
    return d.book->app->calc->formulaText(*d.formula, d.book, row, col, r1c1);
}
}  // namespace

std::string Name::RefersTo() const { d_->check(); return text(*d_, false); }
std::string Name::RefersToLocal() const { return RefersTo(); }
std::string Name::RefersToR1C1() const { d_->check(); return text(*d_, true); }
std::string Name::RefersToR1C1Local() const { return RefersToR1C1(); }

void Name::setRefersTo(const std::string& formula)
{
    d_->check();
    auto [row, col] = detail::activeCellOf(*d_->book);
    auto f = d_->book->app->calc->compile(formula, false, row, col);
    detail::CalcEngine::NameChange change(*d_->book->app->calc);
    d_->define(f);
}

void Name::setRefersToR1C1(const std::string& formula)
{
    d_->check();
    auto [row, col] = detail::activeCellOf(*d_->book);
    auto f = d_->book->app->calc->compile(formula, true, row, col);
    detail::CalcEngine::NameChange change(*d_->book->app->calc);
    d_->define(f);
}


RangePtr Name::RefersToRange() const
{
    d_->check();
    auto* sheet = detail::evaluationSheet(*d_);
    if (!d_->formula || !sheet)
        raise(automation::err::ApplicationDefined, "Application-defined or object-defined error");
    auto [row, col] = detail::activeCellOf(*d_->book);
    auto& calc = *d_->book->app->calc;
    auto v = calc.evaluate(*d_->formula, *sheet, row, col, formula::EvalMode::Reference);
    if (!v.isReference() || v.reference().size() == 0)
        raise(automation::err::ApplicationDefined, "Application-defined or object-defined error");
    const auto& ref = v.reference();
    const auto& a = ref.front();
    auto* book = calc.bookById(a.book);
    auto* s = book ? book->worksheetAt(a.firstSheet) : nullptr;
    if (!s || a.firstSheet != a.lastSheet)
        raise(automation::err::ApplicationDefined, "Application-defined or object-defined error");
    std::vector<CellRect> blocks;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        const auto& x = ref[i];
        if (x.book != a.book || x.firstSheet != a.firstSheet || x.lastSheet != a.firstSheet)
            raise(automation::err::ApplicationDefined);
        blocks.push_back({x.firstRow + 1, x.firstColumn + 1, x.lastRow + 1, x.lastColumn + 1});
    }
    return std::make_shared<Range>(detail::sharedSheet(s), blocks);
}

automation::Variant Name::Value() const { return RefersTo(); }
bool Name::Visible() const { d_->check(); return !d_->hidden; }
void Name::setVisible(bool visible) { d_->check(); d_->hidden = !visible; }

void Name::Delete()
{
    d_->check();
    auto* book = d_->book;
    detail::CalcEngine::NameChange change(*book->app->calc);
    std::erase(book->names, d_);
    d_->alive = false;
}

bool Name::isAlive() const { return d_->isAlive(); }

}  // namespace xl
