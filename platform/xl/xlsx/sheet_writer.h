#pragma once
// Writes a worksheet part of a saved workbook, the mirror of the sheet reader: the
// sheet's columns and cells from the model, put in the part the file had (whose
// elements the host does not model stay as they were written) or in a new one.

#include "xlsx/save_tables.h"
#include "xlsx/save_xml.h"
#include "xlsx/sheet_reader.h"

#include "xl/book_view.h"

#include <cstdint>
#include <map>
#include <string>

namespace xl::xlsx {

// The <sheetData> (with <dimension> and <cols>) of one worksheet.
struct SheetXml {
    std::string dimension, cols, sheetData;
};

// The cells and columns of the model's sheet number `sheet`; rowExtras: the row
// attributes of the file's sheet it continues, if any; books: the links that formulas
// name other books by (books named first here are added).
SheetXml writeSheetData(const WorkbookView& view, int32_t sheet, StyleTable& styles, StringTable& strings,
                        const std::map<int32_t, std::string>* rowExtras, double defaultWidth, FormulaBooks& books);

// A worksheet part: the original with its modelled elements replaced, or a new one.
// drawingRelId: the relationship of a new sheet to the drawing of its charts, if any.
std::string worksheetPart(const SheetXml& x, bool protect, const std::string* original, const PartLayout* layout,
                          bool originalProtected, const std::string& drawingRelId = {});

}  // namespace xl::xlsx
