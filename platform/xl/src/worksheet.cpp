#include "xl/worksheet.h"

#include "src/address.h"
#include "src/calc_engine.h"
#include "src/cells.h"
#include "src/store.h"
#include "src/view_notices.h"

#include "xl/chart_object.h"
#include "xl/chart_objects.h"
#include "xl/name.h"
#include "xl/names.h"
#include "xl/pivot_table.h"
#include "xl/pivot_tables.h"
#include "xl/range.h"

#include <automation/text.h>

namespace xl {

using detail::raise;

Worksheet::Worksheet(std::shared_ptr<detail::SheetData> d) : Sheet(std::move(d)) {}

namespace detail {
// A formula value as an automation value: a reference into an open book becomes a Range.
automation::Variant toAutomation(const formula::Value& v, CalcEngine& calc)
{
    if (v.isReference()) {
        const auto& ref = v.reference();
        if (ref.size() == 0)
            return automation::Variant::error(automation::xlerr::Ref);
        const auto& a = ref.front();
        if (a.book >= kLinkBookBase) {
            // A reference into a closed book gives its link values.
            if (a.isCell())
                return toAutomation(calc.context(*calc.anySheet(), 1, 1).cellValue(a.topLeft()), calc);
            formula::Array arr(a.rows(), a.columns());
            auto& ctx = calc.context(*calc.anySheet(), 1, 1);
            for (int32_t r = 0; r < a.rows(); ++r)
                for (int32_t c = 0; c < a.columns(); ++c)
                    arr.at(r, c) = ctx.cellValue({a.book, a.firstSheet, a.firstRow + r, a.firstColumn + c});
            return formula::toVariant(formula::Value(std::move(arr)));
        }
        auto* book = calc.bookById(a.book);
        auto* sheet = book ? book->worksheetAt(a.firstSheet) : nullptr;
        if (!sheet || a.firstSheet != a.lastSheet)
            return automation::Variant::error(automation::xlerr::Ref);
        std::vector<CellRect> blocks;
        for (std::size_t i = 0; i < ref.size(); ++i) {
            const auto& x = ref[i];
            if (x.book != a.book || x.firstSheet != a.firstSheet || x.lastSheet != a.firstSheet)
                return automation::Variant::error(automation::xlerr::Ref);
            blocks.push_back({x.firstRow + 1, x.firstColumn + 1, x.lastRow + 1, x.lastColumn + 1});
        }
        return automation::Variant(std::make_shared<Range>(sharedSheet(sheet), blocks));
    }
    if (v.isError())
        return automation::Variant::error(static_cast<int32_t>(v.error()));
    return formula::toVariant(v);
}
}  // namespace detail

RangePtr Worksheet::Range(const std::string& Cell1) const
{
    d_->check();
    if (auto blocks = detail::parseA1(Cell1))
        return std::make_shared<xl::Range>(d_, std::move(*blocks));
    if (Cell1.find('!') != std::string::npos || Cell1.find('[') != std::string::npos)
        raise(automation::err::ApplicationDefined, "Method 'Range' of object '_Worksheet' failed");
    // A defined name of the sheet or the book.
    auto* n = d_->book->findName(Cell1, d_.get());
    if (!n)
        n = d_->book->findName(Cell1, nullptr);
    if (n) {
        auto r = detail::nameObject(n)->RefersToRange();
        if (r->sheetData() != d_)
            raise(automation::err::ApplicationDefined, "Method 'Range' of object '_Worksheet' failed");
        return r;
    }
    raise(automation::err::ApplicationDefined, "Method 'Range' of object '_Worksheet' failed");
}

RangePtr Worksheet::Range(const std::string& Cell1, const std::string& Cell2) const
{
    return Range(Range(Cell1), Range(Cell2));
}

RangePtr Worksheet::Range(const RangePtr& Cell1, const RangePtr& Cell2) const
{
    d_->check();
    if (!Cell1 || !Cell2 || Cell1->sheetData() != d_ || Cell2->sheetData() != d_)
        raise(automation::err::ApplicationDefined, "Method 'Range' of object '_Worksheet' failed");
    CellRect r = Cell1->areas().front();
    for (const auto& a : {Cell1->areas().front(), Cell2->areas().front()}) {
        r.row1 = std::min(r.row1, a.row1);
        r.col1 = std::min(r.col1, a.col1);
        r.row2 = std::max(r.row2, a.row2);
        r.col2 = std::max(r.col2, a.col2);
    }
    return std::make_shared<xl::Range>(d_, r);
}

RangePtr Worksheet::Cells() const { d_->check(); return std::make_shared<xl::Range>(d_, CellRect{1, 1, kMaxRows, kMaxColumns}); }

RangePtr Worksheet::Cells(int32_t RowIndex, int32_t ColumnIndex) const { return place(RowIndex, ColumnIndex).range(); }

CellPlace Worksheet::place(int32_t Row, int32_t Column) const
{
    d_->check();
    if (Row < 1 || Row > kMaxRows || Column < 1 || Column > kMaxColumns)
        raise(automation::err::ApplicationDefined, "Application-defined or object-defined error");
    return CellPlace(d_, Row, Column);
}

bool Worksheet::bearsName(std::string_view name) const
{
    return isAlive() && (d_->name == name || automation::equalsNoCase(d_->name, name));
}

RangePtr Worksheet::Rows() const { return Cells()->Rows(); }
RangePtr Worksheet::Rows(int32_t Row) const { return Cells()->Rows(Row); }
RangePtr Worksheet::Columns() const { return Cells()->Columns(); }
RangePtr Worksheet::Columns(int32_t Column) const { return Cells()->Columns(Column); }

RangePtr Worksheet::UsedRange() const
{
    d_->check();
    return std::make_shared<xl::Range>(d_, CellRect{1, 1, std::max(1, d_->maxRow), std::max(1, d_->maxCol)});
}

automation::Variant Worksheet::Evaluate(const std::string& Name) const
{
    d_->check();
    auto& calc = detail::calcOf(*d_);
    d_->book->app->pump();
    auto v = calc.evaluate(Name, *d_, d_->activeRow, d_->activeCol, formula::EvalMode::Reference);
    return detail::toAutomation(v, calc);
}

automation::Variant Worksheet::Evaluate(const std::string& Name, int32_t Row, int32_t Column) const
{
    d_->check();
    if (Row < 1 || Row > kMaxRows || Column < 1 || Column > kMaxColumns)
        raise(automation::err::ApplicationDefined);
    auto& calc = detail::calcOf(*d_);
    d_->book->app->pump();
    auto v = calc.evaluate(Name, *d_, Row, Column, formula::EvalMode::Reference);
    return detail::toAutomation(v, calc);
}

void Worksheet::Calculate()
{
    d_->check();
    detail::calcOf(*d_).recalculateSheet(*d_);
}

NamesPtr Worksheet::Names() const { d_->check(); return std::make_shared<xl::Names>(detail::sharedBook(d_->book), d_); }
ChartObjectsPtr Worksheet::ChartObjects() const { d_->check(); return std::make_shared<xl::ChartObjects>(d_); }
ChartObjectPtr Worksheet::ChartObjects(const automation::Variant& Index) const { return ChartObjects()->Item(Index); }
PivotTablesPtr Worksheet::PivotTables() const { d_->check(); return std::make_shared<xl::PivotTables>(d_); }
PivotTablePtr Worksheet::PivotTables(const automation::Variant& Index) const { return PivotTables()->Item(Index); }

RangePtr Worksheet::CircularReference() const
{
    d_->check();
    auto c = detail::calcOf(*d_).circularReference(*d_);
    if (!c)
        return nullptr;
    return Cells(c->first, c->second);
}

void Worksheet::ClearArrows()
{
    d_->check();
    d_->precedentArrows.clear();
    d_->dependentArrows.clear();
    detail::notifyArrowsChanged(*d_);
}

double Worksheet::StandardWidth() const { d_->check(); return d_->standardWidth; }
void Worksheet::setStandardWidth(double width)
{
    d_->check();
    d_->standardWidth = width;
    detail::notifyLayoutChanged(*d_);
}

}  // namespace xl
