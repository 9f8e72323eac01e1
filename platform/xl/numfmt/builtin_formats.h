#pragma once
// The built-in number format ids of the .xlsx file format (numFmtId values that a
// workbook may use without declaring them), with the codes the English program
// shows for them.

#include <string_view>

namespace xl::numfmt {

// The code of a built-in id; "" for ids that are not built in (or are locale-only).
std::string_view builtinFormatCode(int id);

// The built-in id of a code (exact text), or -1 when the code is not built in.
int builtinFormatId(std::string_view code);

// Ids at and above this one are free for a workbook's own formats.
inline constexpr int kFirstCustomFormatId = 164;

}  // namespace xl::numfmt
