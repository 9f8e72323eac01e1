#include "xlview/cell_block.h"

#include <automation/variant.h>

namespace xlview {

CellBlock readCellBlock(const xl::Worksheet& sheet, const xl::CellRect& rect)
{
    std::vector<ShownCell> cells(std::size_t(rect.count()));
    // The values of the whole block first: most cells of a window are empty, and only
    // the filled ones are asked for their text and formula.
    auto block = sheet.Range(sheet.Cells(rect.row1, rect.col1), sheet.Cells(rect.row2, rect.col2));
    const automation::Variant values = block->Value2();
    auto valueAt = [&](int32_t r, int32_t c) -> const automation::Variant& {
        if (values.isArray())
            return values.array().at(r - rect.row1 + 1, c - rect.col1 + 1);
        return values;
    };
    for (int32_t r = rect.row1; r <= rect.row2; ++r)
        for (int32_t c = rect.col1; c <= rect.col2; ++c) {
            const automation::Variant& v = valueAt(r, c);
            if (v.isEmpty())
                continue;
            ShownCell& shown = cells[std::size_t(r - rect.row1) * std::size_t(rect.columns()) + std::size_t(c - rect.col1)];
            auto cell = sheet.Cells(r, c);
            shown.text = QString::fromStdString(cell->Text().toString());
            shown.number = v.isNumber();
            shown.error = v.isError();
            shown.formula = cell->HasFormula().toBool();
        }
    return CellBlock(rect, std::move(cells));
}

}  // namespace xlview
