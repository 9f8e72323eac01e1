#include "xl/range.h"

#include "src/address.h"
#include "src/calc_engine.h"
#include "src/cells.h"
#include "src/store.h"
#include "src/stored_cells.h"
#include "src/view_notices.h"

#include "xl/application.h"
#include "xl/cell_place.h"
#include "xl/areas.h"
#include "xl/font.h"
#include "xl/name.h"
#include "xl/pivot_table.h"
#include "xl/range_name.h"
#include "xl/stored_cells.h"
#include "xl/validation.h"
#include "xl/workbook.h"
#include "xl/worksheet.h"

#include "formula/relocate.h"

#include <automation/text.h>

#include <algorithm>

namespace xl {

using detail::raise;

Range::Range(std::shared_ptr<detail::SheetData> sheet, CellRects areas)
    : Range(std::move(sheet), std::move(areas), Shape::Cells)
{
}

Range::Range(std::shared_ptr<detail::SheetData> sheet, CellRects areas, Shape shape)
    : sheet_(std::move(sheet)), areas_(std::move(areas)), shape_(shape)
{
    if (areas_.empty())
        raise(automation::err::ApplicationDefined);
}

void Range::check() const
{
    if (!sheet_)
        raise(automation::err::NoObject);
    sheet_->check();
}

// --- Addresses -------------------------------------------------------------------------------

std::string Range::Address(bool RowAbsolute, bool ColumnAbsolute, XlReferenceStyle ReferenceStyle, bool External,
                           const RangePtr& RelativeTo) const
{
    check();
    detail::AddressStyle st;
    st.rowAbsolute = RowAbsolute;
    st.colAbsolute = ColumnAbsolute;
    st.r1c1 = ReferenceStyle == xlR1C1;
    if (RelativeTo) {
        st.relRow = RelativeTo->Row();
        st.relCol = RelativeTo->Column();
    } else {
        st.relRow = sheet_->activeRow;
        st.relCol = sheet_->activeCol;
    }
    std::string s = detail::rangeAddress(areas_, st);
    if (External)
        s = detail::externalPrefix(sheet_->book->name, sheet_->name) + s;
    return s;
}

std::string Range::AddressLocal(bool RowAbsolute, bool ColumnAbsolute, XlReferenceStyle ReferenceStyle, bool External,
                                const RangePtr& RelativeTo) const
{
    return Address(RowAbsolute, ColumnAbsolute, ReferenceStyle, External, RelativeTo);
}

int32_t Range::Row() const { check(); return areas_.front().row1; }
int32_t Range::Column() const { check(); return areas_.front().col1; }
WorksheetPtr Range::Worksheet() const { check(); return detail::worksheetObject(sheet_); }
automation::ObjectRef Range::getParent() const { return Worksheet(); }
// Straight from the sheet's book: no sheet or book view is made on the way.
ApplicationPtr Range::getApplication() const { check(); return detail::applicationObject(*sheet_->book); }
bool Range::isAlive() const { return sheet_ && sheet_->isAlive(); }

// --- Sub-ranges ------------------------------------------------------------------------------

AreasPtr Range::Areas() const
{
    check();
    return std::make_shared<xl::Areas>(std::const_pointer_cast<Range>(std::static_pointer_cast<const Range>(shared_from_this())));
}

RangePtr Range::Cells() const { check(); return std::make_shared<Range>(sheet_, areas_); }

RangePtr Range::Cells(int32_t RowIndex, int32_t ColumnIndex) const
{
    check();
    const auto& a = areas_.front();
    const int32_t r = a.row1 + RowIndex - 1, c = a.col1 + ColumnIndex - 1;
    if (r < 1 || r > kMaxRows || c < 1 || c > kMaxColumns)
        raise(automation::err::ApplicationDefined, "Application-defined or object-defined error");
    return std::make_shared<Range>(sheet_, CellRect{r, c, r, c});
}

RangePtr Range::Item(int64_t Index) const
{
    check();
    if (shape_ == Shape::Rows)
        return Rows(int32_t(Index));
    if (shape_ == Shape::Columns)
        return Columns(int32_t(Index));
    int64_t i = Index - 1;
    for (const auto& a : areas_) {
        if (i < a.count()) {
            const int32_t r = a.row1 + int32_t(i / a.columns()), c = a.col1 + int32_t(i % a.columns());
            return std::make_shared<Range>(sheet_, CellRect{r, c, r, c});
        }
        i -= a.count();
    }
    // Past the end: counted on from the first area, as the program does.
    const auto& a = areas_.front();
    i = Index - 1;
    const int64_t r = a.row1 + i / a.columns(), c = a.col1 + i % a.columns();
    if (Index < 1 || r > kMaxRows)
        raise(automation::err::ApplicationDefined);
    return std::make_shared<Range>(sheet_, CellRect{int32_t(r), int32_t(c), int32_t(r), int32_t(c)});
}

RangePtr Range::Rows() const { check(); return RangePtr(new Range(sheet_, areas_, Shape::Rows)); }

RangePtr Range::Rows(int32_t Index) const
{
    check();
    const auto& a = areas_.front();
    const int32_t r = a.row1 + Index - 1;
    if (r < 1 || r > kMaxRows)
        raise(automation::err::ApplicationDefined);
    return RangePtr(new Range(sheet_, {{r, a.col1, r, a.col2}}, Shape::Rows));
}

RangePtr Range::Columns() const { check(); return RangePtr(new Range(sheet_, areas_, Shape::Columns)); }

RangePtr Range::Columns(int32_t Index) const
{
    check();
    const auto& a = areas_.front();
    const int32_t c = a.col1 + Index - 1;
    if (c < 1 || c > kMaxColumns)
        raise(automation::err::ApplicationDefined);
    return RangePtr(new Range(sheet_, {{a.row1, c, a.row2, c}}, Shape::Columns));
}

RangePtr Range::EntireRow() const
{
    check();
    std::vector<CellRect> out;
    for (const auto& a : areas_)
        out.push_back({a.row1, 1, a.row2, kMaxColumns});
    return RangePtr(new Range(sheet_, out, Shape::Rows));
}

RangePtr Range::EntireColumn() const
{
    check();
    std::vector<CellRect> out;
    for (const auto& a : areas_)
        out.push_back({1, a.col1, kMaxRows, a.col2});
    return RangePtr(new Range(sheet_, out, Shape::Columns));
}

RangePtr Range::Offset(int32_t RowOffset, int32_t ColumnOffset) const
{
    check();
    std::vector<CellRect> out;
    for (auto a : areas_) {
        a.row1 += RowOffset;
        a.row2 += RowOffset;
        a.col1 += ColumnOffset;
        a.col2 += ColumnOffset;
        if (a.row1 < 1 || a.col1 < 1 || a.row2 > kMaxRows || a.col2 > kMaxColumns)
            raise(automation::err::ApplicationDefined, "Application-defined or object-defined error");
        out.push_back(a);
    }
    return std::make_shared<Range>(sheet_, out);
}

RangePtr Range::Resize(std::optional<int32_t> RowSize, std::optional<int32_t> ColumnSize) const
{
    check();
    auto a = areas_.front();
    if (RowSize)
        a.row2 = a.row1 + *RowSize - 1;
    if (ColumnSize)
        a.col2 = a.col1 + *ColumnSize - 1;
    if (a.row2 < a.row1 || a.col2 < a.col1 || a.row2 > kMaxRows || a.col2 > kMaxColumns)
        raise(automation::err::ApplicationDefined);
    return std::make_shared<Range>(sheet_, a);
}

namespace {
bool filled(detail::SheetData& s, int32_t r, int32_t c)
{
    auto* col = s.column(c);
    return col && col->cells.get_type(r - 1) != mdds::mtv::element_type_empty;
}
}  // namespace

RangePtr Range::End(XlDirection Direction) const
{
    check();
    int32_t r = areas_.front().row1, c = areas_.front().col1;
    int dr = 0, dc = 0;
    switch (Direction) {
    case xlDown: dr = 1; break;
    case xlUp: dr = -1; break;
    case xlToRight: dc = 1; break;
    case xlToLeft: dc = -1; break;
    default: raise(automation::err::ApplicationDefined);
    }
    auto inside = [&](int32_t rr, int32_t cc) { return rr >= 1 && rr <= kMaxRows && cc >= 1 && cc <= kMaxColumns; };
    auto& s = *sheet_;
    if (!inside(r + dr, c + dc))
        return Cells(1, 1);
    if (filled(s, r, c) && filled(s, r + dr, c + dc)) {
        while (inside(r + dr, c + dc) && filled(s, r + dr, c + dc)) {
            r += dr;
            c += dc;
        }
    } else {
        r += dr;
        c += dc;
        // Beyond the used area nothing is filled: go straight to the edge.
        while (inside(r + dr, c + dc) && !filled(s, r, c)) {
            if ((dr > 0 && r > s.maxRow) || (dc > 0 && c > s.maxCol)) {
                r = dr ? kMaxRows : r;
                c = dc ? kMaxColumns : c;
                break;
            }
            r += dr;
            c += dc;
        }
    }
    return std::make_shared<Range>(sheet_, CellRect{r, c, r, c});
}

RangePtr Range::CurrentRegion() const
{
    check();
    CellRect b = areas_.front();
    bool grown = true;
    auto& s = *sheet_;
    while (grown) {
        grown = false;
        auto any = [&](int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
            for (int32_t r = std::max(1, r1); r <= std::min(kMaxRows, r2); ++r)
                for (int32_t c = std::max(1, c1); c <= std::min(kMaxColumns, c2); ++c)
                    if (filled(s, r, c))
                        return true;
            return false;
        };
        if (b.row1 > 1 && any(b.row1 - 1, b.col1 - 1, b.row1 - 1, b.col2 + 1)) { --b.row1; grown = true; }
        if (b.row2 < std::min(kMaxRows, s.maxRow) && any(b.row2 + 1, b.col1 - 1, b.row2 + 1, b.col2 + 1)) { ++b.row2; grown = true; }
        if (b.col1 > 1 && any(b.row1 - 1, b.col1 - 1, b.row2 + 1, b.col1 - 1)) { --b.col1; grown = true; }
        if (b.col2 < std::min(kMaxColumns, s.maxCol) && any(b.row1 - 1, b.col2 + 1, b.row2 + 1, b.col2 + 1)) { ++b.col2; grown = true; }
    }
    return std::make_shared<Range>(sheet_, b);
}

int64_t Range::Count() const
{
    check();
    int64_t n = 0;
    for (const auto& a : areas_)
        n += shape_ == Shape::Rows ? a.rows() : shape_ == Shape::Columns ? a.columns() : a.count();
    return n;
}

// --- Contents ----------------------------------------------------------------------------------

namespace {

// A Boolean over the cells: True, False, or Null when they differ. Only stored cells are
// visited for "any" answers on big blocks.
template <class F>
automation::Variant allOrNull(detail::SheetData& s, std::span<const CellRect> areas, F&& test)
{
    std::optional<bool> seen;
    for (const auto& a : areas)
        for (int32_t r = a.row1; r <= std::min(a.row2, std::max(a.row1, s.maxRow)); ++r)
            for (int32_t c = a.col1; c <= std::min(a.col2, std::max(a.col1, s.maxCol)); ++c) {
                bool v = test(r, c);
                if (!seen)
                    seen = v;
                else if (*seen != v)
                    return automation::Variant::null();
            }
    // Cells past the used area are all "no".
    for (const auto& a : areas)
        if ((a.row2 > s.maxRow && a.row2 > a.row1) || (a.col2 > s.maxCol && a.col2 > a.col1))
            if (seen && *seen)
                return automation::Variant::null();
    return seen.value_or(false);
}

// A 2-D array of the first area, or the value of its single cell.
template <class F>
automation::Variant perCell(std::span<const CellRect> areas, F&& get)
{
    const auto& a = areas.front();
    if (a.count() == 1)
        return get(a.row1, a.col1);
    if (a.count() > 16 * 1024 * 1024)
        raise(automation::err::ApplicationDefined, "Not enough memory for the values of so many cells");
    automation::SafeArray arr(1, a.rows(), 1, a.columns());
    for (int32_t r = a.row1; r <= a.row2; ++r)
        for (int32_t c = a.col1; c <= a.col2; ++c)
            arr.at(r - a.row1 + 1, c - a.col1 + 1) = get(r, c);
    return arr;
}

}  // namespace

automation::Variant Range::HasFormula() const
{
    check();
    return allOrNull(*sheet_, areas_, [&](int32_t r, int32_t c) { return detail::cellHasFormula(*sheet_, r, c); });
}

automation::Variant Range::HasArray() const
{
    check();
    auto* fc = sheet_->formulaAt(Row(), Column());
    return (fc && fc->arrayTop) || (!fc && sheet_->arrayTopOf(Row(), Column()));
}

namespace {

// An array formula is changed whole or not at all: a write that covers some of its
// cells but not all of them is refused before anything changes.
void refusePartOfArray(const detail::SheetData& s, std::span<const CellRect> areas)
{
    for (const auto& b : s.arrayBlocks)
        for (const auto& a : areas) {
            const bool meets = a.row1 <= b.row2 && b.row1 <= a.row2 && a.col1 <= b.col2 && b.col1 <= a.col2;
            if (meets && !(a.contains(b.row1, b.col1) && a.contains(b.row2, b.col2)))
                raise(automation::err::ApplicationDefined, "Cannot change part of an array formula (" +
                                                               detail::blockAddress(b, {false, false}) + ").");
        }
}

void setFormulas(detail::SheetData& s, std::span<const CellRect> areas, const automation::Variant& v, bool r1c1)
{
    auto& calc = detail::calcOf(s);
    if (s.protectContents)
        raise(automation::err::ApplicationDefined, "The cell or chart is protected and therefore read-only.");
    refusePartOfArray(s, areas);
    if (v.isArray()) {
        const auto& arr = v.array();
        const auto& a = areas.front();
        const bool two = arr.dims() == 2;
        for (int32_t r = a.row1; r <= a.row2; ++r)
            for (int32_t c = a.col1; c <= a.col2; ++c) {
                const int32_t i = r - a.row1, j = c - a.col1;
                automation::Variant item;
                if (two) {
                    if (i < arr.count(1) && j < arr.count(2))
                        item = arr.at(arr.lbound(1) + i, arr.lbound(2) + j);
                    else
                        item = automation::Variant::error(automation::xlerr::NA);
                } else {
                    item = j < arr.count(1) ? arr.at(arr.lbound(1) + j) : automation::Variant::error(automation::xlerr::NA);
                }
                detail::enterCell(s, r, c, item, r1c1, false);
            }
        // The formulas among the values were placed without notice: registered and
        // marked here, so that they calculate and follow what they read.
        calc.formulasPlaced(s, a);
        detail::notifyCellsChanged(s, a);
        return;
    }
    // One formula for every cell: compiled once, shared by the cells it fits unchanged.
    const bool isFormula = v.isString() && v.string().size() > 1 && v.string()[0] == '=';
    for (const auto& a : areas) {
        if (a.count() > 4 * 1024 * 1024)
            raise(automation::err::ApplicationDefined, "Too many cells");
        std::shared_ptr<const formula::Formula> first;
        for (int32_t r = a.row1; r <= a.row2; ++r)
            for (int32_t c = a.col1; c <= a.col2; ++c) {
                if (isFormula) {
                    if (!first)
                        first = calc.compile(v.string(), r1c1, a.row1, a.col1);
                    calc.setFormula(s, r, c, formula::copyFormula(first, a.row1 - 1, a.col1 - 1, r - 1, c - 1),
                                    std::nullopt, false);
                } else {
                    detail::enterCell(s, r, c, v, r1c1, false);
                }
            }
    }
    for (const auto& a : areas)
        calc.formulasPlaced(s, a);
    for (const auto& a : areas)
        detail::notifyCellsChanged(s, a);
}

}  // namespace

automation::Variant Range::Formula() const
{
    check();
    return perCell(areas_, [&](int32_t r, int32_t c) { return automation::Variant(detail::cellFormula(*sheet_, r, c, false)); });
}

void Range::setFormula(const automation::Variant& formula) { check(); setFormulas(*sheet_, areas_, formula, false); }

automation::Variant Range::FormulaR1C1() const
{
    check();
    return perCell(areas_, [&](int32_t r, int32_t c) { return automation::Variant(detail::cellFormula(*sheet_, r, c, true)); });
}

void Range::setFormulaR1C1(const automation::Variant& formula) { check(); setFormulas(*sheet_, areas_, formula, true); }
automation::Variant Range::FormulaLocal() const { return Formula(); }
void Range::setFormulaLocal(const automation::Variant& formula) { setFormula(formula); }
automation::Variant Range::FormulaR1C1Local() const { return FormulaR1C1(); }
void Range::setFormulaR1C1Local(const automation::Variant& formula) { setFormulaR1C1(formula); }

automation::Variant Range::FormulaArray() const
{
    check();
    return detail::cellFormula(*sheet_, Row(), Column(), false);
}

void Range::setFormulaArray(const automation::Variant& formula)
{
    check();
    auto& calc = detail::calcOf(*sheet_);
    const auto& a = areas_.front();
    refusePartOfArray(*sheet_, std::span<const CellRect>(&a, 1));
    auto f = calc.compile(formula.toString(), false, a.row1, a.col1);
    // Held by its range: the block's other cells are emptied and hold nothing of their own.
    calc.clearBlock(*sheet_, a);
    calc.setFormula(*sheet_, a.row1, a.col1, f, formula::Value(), false)->arrayTop = true;
    sheet_->addArray(a);
    calc.formulasPlaced(*sheet_, a);
    detail::notifyCellsChanged(*sheet_, a);
}

FormulaShape Range::formulaShape() const
{
    check();
    const CellPlace cell = CellPlace::of(*this);
    return cell ? cell.formulaShape() : FormulaShape();
}

automation::Variant Range::Value() const
{
    check();
    return perCell(areas_, [&](int32_t r, int32_t c) { return detail::readCell(*sheet_, r, c, true); });
}

automation::Variant Range::Value2() const
{
    check();
    return perCell(areas_, [&](int32_t r, int32_t c) { return detail::readCell(*sheet_, r, c, false); });
}

void Range::setValue(const automation::Variant& value)
{
    check();
    if (sheet_->protectContents)
        raise(automation::err::ApplicationDefined, "The cell or chart is protected and therefore read-only.");
    auto& calc = detail::calcOf(*sheet_);
    refusePartOfArray(*sheet_, areas_);
    if (value.isArray()) {
        setFormulas(*sheet_, areas_, value, false);
        return;
    }
    if (value.isString() && value.string().size() > 1 && value.string()[0] == '=') {
        setFormulas(*sheet_, areas_, value, false);
        return;
    }
    for (const auto& a : areas_) {
        if (a.count() > 4 * 1024 * 1024)
            raise(automation::err::ApplicationDefined, "Too many cells");
        for (int32_t r = a.row1; r <= a.row2; ++r)
            for (int32_t c = a.col1; c <= a.col2; ++c)
                detail::writeCell(*sheet_, r, c, value, false);
        calc.blockChanged(*sheet_, a);
    }
    for (const auto& a : areas_)
        detail::notifyCellsChanged(*sheet_, a);
}

void Range::setValue2(const automation::Variant& value) { setValue(value); }

automation::Variant Range::Text() const
{
    check();
    if (areas_.size() == 1 && areas_.front().count() == 1)
        return detail::cellText(*sheet_, areas_.front().row1, areas_.front().col1);
    std::optional<std::string> seen;
    for (const auto& a : areas_)
        for (int32_t r = a.row1; r <= std::min(a.row2, std::max(a.row1, sheet_->maxRow)); ++r)
            for (int32_t c = a.col1; c <= std::min(a.col2, std::max(a.col1, sheet_->maxCol)); ++c) {
                auto t = detail::cellText(*sheet_, r, c);
                if (!seen)
                    seen = std::move(t);
                else if (*seen != t)
                    return automation::Variant::null();
            }
    return seen.value_or(std::string());
}

automation::Variant Range::NumberFormat() const
{
    check();
    std::optional<std::string> seen;
    for (const auto& a : areas_)
        for (int32_t r = a.row1; r <= std::min(a.row2, a.row1 + 4096); ++r)
            for (int32_t c = a.col1; c <= std::min(a.col2, a.col1 + 256); ++c) {
                const auto& f = sheet_->book->style(sheet_->styleAt(r, c)).numberFormat;
                if (!seen)
                    seen = f;
                else if (*seen != f)
                    return automation::Variant::null();
            }
    return *seen;
}

void Range::setNumberFormat(const std::string& format)
{
    check();
    if (sheet_->protectContents)
        raise(automation::err::ApplicationDefined, "Unable to set the NumberFormat property of the Range class");
    for (const auto& a : areas_) {
        if (a.row1 == 1 && a.row2 == kMaxRows) {
            for (int32_t c = a.col1; c <= a.col2; ++c) {
                auto st = sheet_->book->style(sheet_->styleAt(1, c));
                st.numberFormat = format;
                sheet_->colStyle.insert_front(c, c + 1, sheet_->book->addStyle(st));
            }
            continue;
        }
        for (int32_t r = a.row1; r <= a.row2; ++r)
            for (int32_t c = a.col1; c <= a.col2; ++c) {
                auto st = sheet_->book->style(sheet_->styleForChange(r, c));
                st.numberFormat = format;
                auto& col = sheet_->columnForWrite(c);
                col.styles.insert_front(r, r + 1, sheet_->book->addStyle(st));
            }
    }
    for (const auto& a : areas_)
        detail::notifyCellsChanged(*sheet_, a);
}

namespace {

NamePtr definedNameOf(const std::shared_ptr<detail::SheetData>& sheet, const CellRects& areas)
{
    if (!sheet)
        raise(automation::err::NoObject);
    sheet->check();
    for (const auto& n : sheet->book->names) {
        if (!n->formula || n->formula->nodes.size() != 1)
            continue;
        try {
            auto r = detail::nameObject(n.get())->RefersToRange();
            if (r && r->sheetData() == sheet && r->areas() == areas)
                return detail::nameObject(n.get());
        } catch (const automation::AutomationError&) {
        }
    }
    return nullptr;
}

}  // namespace

NamePtr definedNameOf(const Range& range) { return definedNameOf(range.sheetData(), range.areas()); }

NamePtr definedNameOf(const CellPlace& cell)
{
    return definedNameOf(cell.sheetData(), CellRect{cell.row(), cell.column(), cell.row(), cell.column()});
}

NamePtr Range::Name() const
{
    if (NamePtr name = definedNameOf(*this))
        return name;
    raise(automation::err::ApplicationDefined, "Application-defined or object-defined error");
}

// --- Rows and columns --------------------------------------------------------------------

bool Range::isWholeRows() const
{
    for (const auto& a : areas_)
        if (a.col1 != 1 || a.col2 != kMaxColumns)
            return false;
    return true;
}

bool Range::isWholeColumns() const
{
    for (const auto& a : areas_)
        if (a.row1 != 1 || a.row2 != kMaxRows)
            return false;
    return true;
}

namespace {
automation::Variant treeState(const mdds::flat_segment_tree<int32_t, bool>& tree, int32_t first, int32_t last)
{
    std::optional<bool> seen;
    int32_t pos = first;
    while (pos <= last) {
        bool v = false;
        int32_t start = 0, end = 0;
        tree.search(pos, v, &start, &end);
        if (!seen)
            seen = v;
        else if (*seen != v)
            return automation::Variant::null();
        pos = end;
    }
    return seen.value_or(false);
}
}  // namespace

automation::Variant Range::Hidden() const
{
    check();
    if (!isWholeRows() && !isWholeColumns())
        raise(automation::err::ApplicationDefined, "Unable to get the Hidden property of the Range class");
    std::optional<automation::Variant> seen;
    for (const auto& a : areas_) {
        auto v = isWholeRows() ? treeState(sheet_->rowHidden, a.row1, a.row2) : treeState(sheet_->colHidden, a.col1, a.col2);
        if (v.isNull())
            return v;
        if (!seen)
            seen = v;
        else if (!(*seen == v))
            return automation::Variant::null();
    }
    return *seen;
}

void Range::setHidden(bool hidden)
{
    check();
    if (!isWholeRows() && !isWholeColumns())
        raise(automation::err::ApplicationDefined, "Unable to set the Hidden property of the Range class");
    if (sheet_->protectContents)
        raise(automation::err::ApplicationDefined, "Unable to set the Hidden property of the Range class: the sheet is protected");
    for (const auto& a : areas_) {
        if (isWholeRows())
            sheet_->rowHidden.insert_front(a.row1, a.row2 + 1, hidden);
        else
            sheet_->colHidden.insert_front(a.col1, a.col2 + 1, hidden);
    }
    if (isWholeRows())
        detail::calcOf(*sheet_).rowsShownOrHidden();
    detail::notifyLayoutChanged(*sheet_);
}

automation::Variant Range::ColumnWidth() const
{
    check();
    std::optional<double> seen;
    const auto& a = areas_.front();
    for (int32_t c = a.col1; c <= a.col2; ++c) {
        double w = sheet_->columnWidth(c);
        if (!seen)
            seen = w;
        else if (*seen != w)
            return automation::Variant::null();
    }
    return *seen;
}

void Range::setColumnWidth(double width)
{
    check();
    if (width < 0 || width > 255 || sheet_->protectContents)
        raise(automation::err::ApplicationDefined, "Unable to set the ColumnWidth property of the Range class");
    for (const auto& a : areas_)
        sheet_->colWidth.insert_front(a.col1, a.col2 + 1, width);
    detail::notifyLayoutChanged(*sheet_);
}

automation::Variant Range::RowHeight() const
{
    check();
    double h = -1;
    sheet_->rowHeight.search(Row(), h);
    return h < 0 ? 15.0 : h;
}

void Range::setRowHeight(double height)
{
    check();
    if (height < 0 || height > 409 || sheet_->protectContents)
        raise(automation::err::ApplicationDefined, "Unable to set the RowHeight property of the Range class");
    for (const auto& a : areas_)
        sheet_->rowHeight.insert_front(a.row1, a.row2 + 1, height);
    detail::notifyLayoutChanged(*sheet_);
}

// --- Selection, formats, auditing ------------------------------------------------------------

void Range::Select()
{
    check();
    auto* book = sheet_->book;
    if (book->app->active != book || book->sheets[book->activeSheet] != sheet_)
        raise(automation::err::ApplicationDefined, "Select method of Range class failed");
    sheet_->selection = areas_;
    sheet_->activeRow = Row();
    sheet_->activeCol = Column();
    book->selectionObject.reset();
    book->activeChart.reset();
    detail::notifySelectionChanged(*sheet_);
}

void Range::Activate()
{
    check();
    auto* book = sheet_->book;
    if (book->app->active != book || book->sheets[book->activeSheet] != sheet_)
        raise(automation::err::ApplicationDefined, "Activate method of Range class failed");
    bool inside = false;
    for (const auto& s : sheet_->selection)
        inside = inside || s.contains(Row(), Column());
    if (!inside)
        sheet_->selection = {areas_.front()};
    sheet_->activeRow = Row();
    sheet_->activeCol = Column();
    detail::notifySelectionChanged(*sheet_);
}

FontPtr Range::Font() const
{
    check();
    return std::make_shared<xl::Font>(std::make_shared<Range>(sheet_, areas_));
}

ValidationPtr Range::Validation() const
{
    check();
    return std::make_shared<xl::Validation>(std::make_shared<Range>(sheet_, areas_));
}

namespace {

// One more arrow from the cell, or one fewer; the cell leaves the map with its last one.
void countArrow(std::map<std::pair<int32_t, int32_t>, int32_t>& arrows, std::pair<int32_t, int32_t> cell, bool remove)
{
    if (remove) {
        if (auto it = arrows.find(cell); it != arrows.end() && --it->second <= 0)
            arrows.erase(it);
    } else {
        ++arrows[cell];
    }
}

}  // namespace

void Range::ShowPrecedents(bool Remove)
{
    check();
    countArrow(sheet_->precedentArrows, std::make_pair(Row(), Column()), Remove);
    detail::notifyArrowsChanged(*sheet_);
}

void Range::ShowDependents(bool Remove)
{
    check();
    countArrow(sheet_->dependentArrows, std::make_pair(Row(), Column()), Remove);
    detail::notifyArrowsChanged(*sheet_);
}

void Range::Calculate()
{
    check();
    auto& calc = detail::calcOf(*sheet_);
    for (const auto& a : areas_)
        for (int32_t r = a.row1; r <= std::min(a.row2, sheet_->maxRow); ++r)
            for (int32_t c = a.col1; c <= std::min(a.col2, sheet_->maxCol); ++c)
                if (auto* fc = sheet_->formulaAt(r, c))
                    calc.calculateCell(fc);
    for (const auto& a : areas_)
        detail::notifyCellsChanged(*sheet_, a);
}

void Range::ClearContents()
{
    check();
    refusePartOfArray(*sheet_, areas_);
    auto& calc = detail::calcOf(*sheet_);
    for (const auto& a : areas_) {
        for (int32_t c = a.col1; c <= std::min(a.col2, sheet_->maxCol); ++c)
            for (int32_t r = a.row1; r <= std::min(a.row2, sheet_->maxRow); ++r)
                calc.clearCell(*sheet_, r, c);
        calc.blockChanged(*sheet_, a);
    }
    for (const auto& a : areas_)
        detail::notifyCellsChanged(*sheet_, a);
}

void Range::Clear()
{
    ClearContents();
    for (const auto& a : areas_)
        for (int32_t c = a.col1; c <= std::min(a.col2, sheet_->maxCol); ++c)
            if (auto* col = sheet_->column(c))
                col->styles.insert_front(a.row1, a.row2 + 1, 0);
    for (const auto& a : areas_)
        detail::notifyCellsChanged(*sheet_, a);
}

PivotTablePtr Range::PivotTable() const
{
    check();
    for (auto it = sheet_->pivots.rbegin(); it != sheet_->pivots.rend(); ++it)
        if ((*it)->range2.contains(Row(), Column()))
            return std::make_shared<xl::PivotTable>(*it);
    raise(automation::err::ApplicationDefined, "Unable to get the PivotTable property of the Range class");
}

// --- Enumeration -------------------------------------------------------------------------------

RangePtr Range::iterator::operator*() const
{
    return std::make_shared<Range>(range_->sheet_, CellRect{row_, col_, row_, col_});
}

CellPlace Range::iterator::place() const { return CellPlace(range_->sheet_, row_, col_); }

Range::iterator& Range::iterator::operator++()
{
    const auto& a = range_->areas_[area_];
    if (++col_ > a.col2) {
        col_ = a.col1;
        if (++row_ > a.row2) {
            ++area_;
            if (area_ < range_->areas_.size()) {
                row_ = range_->areas_[area_].row1;
                col_ = range_->areas_[area_].col1;
            } else {
                row_ = col_ = 0;
            }
        }
    }
    return *this;
}

Range::iterator Range::begin() const
{
    check();
    return iterator(this, 0, areas_.front().row1, areas_.front().col1);
}

Range::iterator Range::end() const { return iterator(this, areas_.size(), 0, 0); }

void forEachStoredCell(const Range& range, const std::function<bool(const CellPlace&)>& visit)
{
    const auto& sheet = range.sheetData();
    sheet->check();
    for (const CellRect& a : range.areas()) {
        detail::StoredCells cells(*sheet, a, {.arrayMembers = true});
        for (int32_t row = 0, col = 0; cells.next(row, col);)
            if (!visit(CellPlace(sheet, row, col)))
                return;
    }
}

RangePtr rangeIn(const automation::Variant& v)
{
    return v.isObject() ? std::dynamic_pointer_cast<Range>(v.object()) : nullptr;
}

}  // namespace xl
