#pragma once
// How much text one cell may bring from a file. A cell holds at most 32,767 characters
// and a formula 8,192; files from elsewhere may hold more, so the bound is generous
// (32,767 characters written as "_xHHHH_" escapes take 229,369 bytes) and exists to
// refuse a part that inflates into one endless text before it fills the memory.

#include <cstddef>
#include <string>

namespace xl::xlsx {

inline constexpr std::size_t kMaxCellTextBytes = std::size_t{1} << 20;

inline std::string tooLongText() { return "a text of more than 1 MB (a cell holds at most 32,767 characters)"; }

}  // namespace xl::xlsx
