#pragma once
// Reading and writing one cell as the object model's members do.

#include "src/store.h"

#include "numfmt/number_format.h"

#include "xl/cell_place.h"

#include <automation/variant.h>

#include <string>

namespace xl::detail {

CalcEngine& calcOf(const SheetData& sheet);

// Value (typed: Date, Currency by the number format) or Value2.
automation::Variant readCell(SheetData& sheet, int32_t row, int32_t col, bool typed);
// Value (typed) and the display text together, the cell and its format looked up once.
CellPlace::Contents readCellContents(SheetData& sheet, int32_t row, int32_t col);
// What Formula shows: the formula text with "=", or the constant as entered ("" when empty).
std::string cellFormula(SheetData& sheet, int32_t row, int32_t col, bool r1c1);
bool cellHasFormula(const SheetData& sheet, int32_t row, int32_t col);
// Enters text as a user types it: "=..." a formula, else a number, Boolean, error or text.
void enterCell(SheetData& sheet, int32_t row, int32_t col, const automation::Variant& v, bool r1c1, bool notify);
// Stores a value (Value's setter): a text starting with "=" is entered as a formula.
void writeCell(SheetData& sheet, int32_t row, int32_t col, const automation::Variant& v, bool notify);
// The display text under the number format, fitted to the column width.
std::string cellText(SheetData& sheet, int32_t row, int32_t col);
// The same for a value read already, with the cell's compiled format and column width.
std::string displayText(const formula::Value& v, const numfmt::NumberFormat& format, double columnWidth,
                        const numfmt::FormatOptions& options);
// A value as Value2 gives it: error codes as error values, no Date or Currency types.
automation::Variant plainVariant(const formula::Value& v);

}  // namespace xl::detail
