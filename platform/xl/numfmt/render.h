#pragma once
// Rendering a value under a compiled format. Internal to xlnumfmt: the public
// entry points are NumberFormat::format and fitToWidth.

#include "numfmt/format_code.h"

#include <string>

namespace xl::numfmt {

struct RenderResult {
    bool ok = true;               // false: the program shows only "#" (a date out of range, no section matches)
    bool general = false;         // the number went through General, which can shrink to fit a column
    std::size_t fillAt = std::string::npos;  // where a "*x" fill goes in the text
    std::string_view fill;        // the fill character
};

// Appends the display text of a number; `generalChars` limits General (11 in a cell).
RenderResult renderNumber(const NumberFormat::Compiled& f, double value, const FormatOptions& options, int generalChars,
                          std::string& out);
RenderResult renderText(const NumberFormat::Compiled& f, std::string_view text, std::string& out);

// General within `maxChars` characters (sign excluded), appended; false when it cannot fit.
bool appendGeneral(std::string& out, double value, int maxChars);

}  // namespace xl::numfmt
