#pragma once
// What a cell of a given column width shows, approximated with character counts:
// column widths are in the program's width unit, the width of one digit of the
// default font, and every character here counts as one unit.
//   - Text overflows into neighbouring cells: it is returned whole.
//   - A General number first loses decimals, then switches to scientific form;
//     when even that does not fit, the cell shows "#" repeated to fill the width.
//   - Any other number or date that does not fit shows the "#" fill.
//   - Booleans and error values are returned whole.

#include "numfmt/number_format.h"

#include <string>
#include <string_view>

namespace xl::numfmt {

// Whole characters a column of `columnWidth` units holds.
int columnChars(double columnWidth);

// Whether a display text fits a column of `columnWidth` units.
bool fitsWidth(std::string_view text, double columnWidth);

// The display text of `value` under `format` in a column of `columnWidth` units.
std::string fitToWidth(const NumberFormat& format, const Value& value, double columnWidth,
                       const FormatOptions& options = {});

}  // namespace xl::numfmt
