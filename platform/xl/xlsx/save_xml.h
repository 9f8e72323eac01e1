#pragma once
// What the writers of a saved workbook share: the namespaces and content types of
// the parts, and numbers and formulas as the file writes them.

#include "xlsx/file_formula.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xl::xlsx {

inline constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const std::string kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kCtWorksheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr std::string_view kCtExternalLink = "application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml";
inline constexpr std::string_view kCtSharedStrings = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline constexpr std::string_view kCtDrawing = "application/vnd.openxmlformats-officedocument.drawing+xml";
inline constexpr std::string_view kCtChartsheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml";
inline constexpr std::string_view kCtChart = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
inline constexpr std::string_view kCtCustom = "application/vnd.openxmlformats-officedocument.custom-properties+xml";
inline constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// A number as the file writes it (shortest text that reads back the same).
void appendNumber(std::string& out, double d);

// The books that a saved workbook's formulas name, in the order of its external links:
// the links the book had, then each other book a formula names, as it is met.
struct FormulaBooks {
    std::vector<LinkedBookName> books;
    // The folder of an open book that a formula names by its file alone.
    std::function<std::string(std::string_view file)> folderOf;
};

// Formula text of the host (without "=") as the file stores it: another book by the
// index of its link in `books` (a book not there yet is added). Newer functions get the
// prefixes files give them, unless the text carries the prefixes a file gave it
// (prefixesAsRead), which it keeps as they are.
std::string fileFormula(const std::string& text, FormulaBooks& books, bool prefixesAsRead = false);

}  // namespace xl::xlsx
