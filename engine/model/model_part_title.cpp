// ModelPart: the item's title, from its name or its row and column labels.

#include "engine/model/model_part.h"

#include "engine/errortrap/procedure.h"
#include "engine/model/model_part_support.h"

#include <xl/cell_place.h>
#include <xl/format_text.h>
#include <xl/name.h>
#include <xl/range.h>
#include <xl/range_name.h>
#include <xl/workbook.h>
#include <xl/worksheet.h>

TRK_MODULE("ModelPart")

namespace klv {

using namespace modelpart;
using automation::Variant;

namespace {

bool isNumberText(const std::string& text)
{
    double ignored = 0;
    return automation::parseNumber(text, ignored);
}

// A label: the cell's shown text, or when it is empty the next filled cell's in the
// direction, whose place is left in `labelCell`; nothing where the label's cell shows an
// error value ("#NAME?").
std::string labelText(const xl::CellPlace& cell, xl::XlDirection towards, xl::CellPlace& labelCell)
{
    labelCell = cell;
    xl::CellPlace::Contents shown = cell.contents();
    if (shown.text.empty()) {
        labelCell = xl::CellPlace::of(*cell.range()->End(towards));
        shown = labelCell.contents();
    }
    return shown.value.isError() ? std::string() : std::move(shown.text);
}

// A label shown as "###" read from its value: a date as a short date, else as 0.00.
std::string numberLabel(const Variant& v)
{
    return v.isDate() ? xl::formatNumber(v.toDouble(), xl::kShortDateCode)
                      : xl::formatNumber(v.toDouble(), "0.00");
}

}  // namespace

std::string ModelPart::Title() const
{
    return KLV_GET("Title[Get]", rare().Title);
}

void ModelPart::setTitle(const std::string& ttl)
{
    KLV_PROC("Title[Let]");
    std::string oldTitle;
    TRK(oldTitle = rare().Title);
    TRK(setRare(&Rarely::Title, ttl));
    // The handler gets a copy: what it assigns does not change the stored title.
    TRK(std::string newTitle = ttl; tell(&Events::TitleChanged, oldTitle, newTitle));
}

// Titles are read for every item a map shows: a cell held by its place and its labels'
// cells are read through places, without making a Range for each.
std::string ModelPart::get_title()
{
    std::string result;
    KLV_FUNC("get_title", result);
    xl::CellPlace here;
    if (heldByPlace())
        here = cell();
    std::string name;
    // Most cells have no name: asked without an error for each of them.
    trk::ignoreErrors([&] {
        xl::NamePtr defined = here ? xl::definedNameOf(here) : xl::definedNameOf(*requireRange());
        if (defined)
            name = defined->Name_();
    });
    if (!here) {
        xl::RangePtr r;
        TRK(r = required(range(), automation::err::TypeMismatch));
        TRK(here = xl::CellPlace(r->sheetData(), r->Row(), r->Column()));
    }
    if (!name.empty()) {
        result = name;
        return result;
    }
    const int32_t row = here.row(), col = here.column();
    std::string rowLabel, colLabel;
    xl::CellPlace labelCell;
    // A number in General shows as itself, so is no label: known without rendering it.
    const xl::CellPlace rowStart(here.sheetData(), row, 1);
    TRK_IF(col != 1 && !rowStart.showsGeneralNumber()) TRK(rowLabel = labelText(rowStart, xl::xlToRight, labelCell));
    TRK_IF(!rowLabel.empty() && isNumberText(rowLabel)) TRK(rowLabel.clear());
    // Without a row label there is no title: the column's label is not read.
    if (rowLabel.empty())
        return result;
    TRK_IF(row != 1) TRK(colLabel = labelText({here.sheetData(), 1, col}, xl::xlDown, labelCell));
    // A number too wide for its column shows as "###": take the label from its value.
    TRK_IF(colLabel.starts_with("##")) TRK(colLabel = numberLabel(labelCell.Value()));
    TRK(result = colLabel.empty() ? rowLabel : rowLabel + "." + colLabel);
    return result;
}

}  // namespace klv
