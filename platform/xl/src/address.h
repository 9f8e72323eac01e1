#pragma once
// Address texts of cell blocks: A1 and R1C1 forms, parsing of the A1 text that
// Worksheet.Range takes.

#include "xl/range.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xl::detail {

// 1 -> "A", 27 -> "AA".
std::string columnName(int32_t col);
// "A" -> 1; 0 when the text is no column within the grid.
int32_t columnNumber(std::string_view letters);

struct AddressStyle {
    bool rowAbsolute = true;
    bool colAbsolute = true;
    bool r1c1 = false;
    int32_t relRow = 1, relCol = 1;  // R1C1: the cell relative references count from
};

// One block: "$A$1", "A1:B2", "$3:$5", "$B:$D", "R1C1:R2C2", "R[1]C", "R3:R5", "C2".
std::string blockAddress(const CellRect& block, const AddressStyle& style);
// One cell's: blockAddress of the cell's block, made without the block's cases.
std::string cellAddress(int32_t row, int32_t col, const AddressStyle& style);
// Blocks joined by ",".
std::string rangeAddress(std::span<const CellRect> blocks, const AddressStyle& style);

// Parses A1 text: blocks separated by ",", each a cell, "cell:cell", rows "3:5", columns
// "B:D", with or without "$", any letter case. Nothing when the text is no such address.
std::optional<std::vector<CellRect>> parseA1(std::string_view text);
// Parses R1C1 text, relative parts counted from (relRow, relCol).
std::optional<std::vector<CellRect>> parseR1C1(std::string_view text, int32_t relRow, int32_t relCol);

// Where the sheet of an external address must be quoted: "'[Book 1.xlsx]My Sheet'!".
std::string externalPrefix(const std::string& book, const std::string& sheet);
// "Sheet1" or "'My Sheet'".
std::string sheetPrefix(const std::string& sheet);

}  // namespace xl::detail
