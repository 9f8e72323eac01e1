#include "xl/cell_place.h"

#include "src/address.h"
#include "src/calc_engine.h"
#include "src/cells.h"
#include "src/store.h"

#include "xl/range.h"
#include "xl/worksheet.h"

#include <cmath>

namespace xl {

CellPlace CellPlace::of(const Range& range)
{
    const auto& areas = range.areas();
    if (areas.size() != 1 || areas.front().count() != 1)
        return {};
    return CellPlace(range.sheetData(), areas.front().row1, areas.front().col1);
}

bool CellPlace::alive() const { return sheet_ && sheet_->alive && sheet_->book; }

detail::SheetData& CellPlace::live() const
{
    if (!sheet_)
        detail::raise(automation::err::NoObject);
    sheet_->check();
    return *sheet_;
}

automation::Variant CellPlace::Value() const { return detail::readCell(live(), row_, column_, true); }
automation::Variant CellPlace::Value2() const { return detail::readCell(live(), row_, column_, false); }
std::string CellPlace::Text() const { return detail::cellText(live(), row_, column_); }

CellPlace::Contents CellPlace::contents() const { return detail::readCellContents(live(), row_, column_); }

bool CellPlace::showsGeneralNumber() const
{
    auto& sheet = live();
    // General gives up decimals, then digits of its scientific form, before it shows "#":
    // in a column of six characters a form always fits ("-1E+99" at most) while the
    // exponent keeps two digits.
    if (sheet.columnWidth(column_) < 6)
        return false;
    const auto v = sheet.book->app->calc->cellValue(sheet, row_, column_);
    if (!v.isNumber())
        return false;
    const double size = std::fabs(v.number());
    if (size != 0 && !(size > 1e-90 && size < 1e90))
        return false;
    // A book whose styles all show numbers as General: no style looked up.
    return !sheet.book->numbersFormatted || sheet.book->style(sheet.styleAt(row_, column_)).numberFormat == "General";
}

bool CellPlace::HasFormula() const { return detail::cellHasFormula(live(), row_, column_); }
std::string CellPlace::Formula() const { return detail::cellFormula(live(), row_, column_, false); }
std::string CellPlace::FormulaR1C1() const { return detail::cellFormula(live(), row_, column_, true); }

FormulaShape CellPlace::formulaShape() const
{
    const auto& sheet = live();
    const auto* fc = sheet.formulaAt(row_, column_);
    if (!fc || !fc->formula || fc->arrayTop)
        return {};
    if (!sheet.rawFormulas.empty() && sheet.rawFormulas.contains(detail::SheetData::cellKey(row_, column_)))
        return {};
    // Another book prints with or without its folder as it is open or closed, and a name
    // of the book itself with the book's name.
    for (const auto& p : fc->formula->prefixes)
        if (!p.book.empty() || p.firstSheet.empty())
            return {};
    return FormulaShape(fc->formula, row_, column_);
}

std::string CellPlace::Address(bool RowAbsolute, bool ColumnAbsolute, XlReferenceStyle ReferenceStyle,
                               bool External) const
{
    const auto& sheet = live();
    detail::AddressStyle st;
    st.rowAbsolute = RowAbsolute;
    st.colAbsolute = ColumnAbsolute;
    st.r1c1 = ReferenceStyle == xlR1C1;
    st.relRow = sheet.activeRow;
    st.relCol = sheet.activeCol;
    if (External)
        return detail::externalPrefix(sheet.book->name, sheet.name) + detail::cellAddress(row_, column_, st);
    return detail::cellAddress(row_, column_, st);
}

const std::string& CellPlace::sheetName() const { return live().name; }
const std::string& CellPlace::bookName() const { return live().book->name; }
const std::string& CellPlace::bookPath() const { return live().book->folder; }
WorksheetPtr CellPlace::Worksheet() const { live(); return detail::worksheetObject(sheet_); }
WorkbookPtr CellPlace::Workbook() const { return detail::bookObject(live().book); }

// Not checked here: the range raises when used, as any range of a dead sheet does.
RangePtr CellPlace::range() const
{
    return std::make_shared<xl::Range>(sheet_, CellRect{row_, column_, row_, column_});
}

}  // namespace xl
