/*
 * Turns one sheet of a WorkbookView into worksheet XML. writeSheetData renders the cols, sheetData
 * and dimension fragments, taking style indices from the StyleTable and adding plain text values
 * to the StringTable. worksheetPart then places those fragments into a part. When the original
 * part's bytes and a PartLayout of its top-level elements are given, it copies the original and
 * swaps in the modelled elements; otherwise it writes a minimal new worksheet. Row heights and
 * hidden flags come from the view's row runs, merged with per-row attribute text kept from the
 * file.
 */
#include "xlsx/sheet_writer.h"

#include "xlsx/cell_ref.h"
#include "crypt/file_error.h"
#include "xlsx/pending_messages.h"
#include "xlsx/save_xml.h"
#include "xlsx/xml_part.h"

#include <cmath>

namespace xl::xlsx {

namespace {

// The file's width for a displayed width (the inverse of the reader's displayWidth).
double fileWidth(double displayWidth)
{
    // Widths at or below zero are written as 0 and never reach the pixel formula.
    if (displayWidth <= 0)
        return 0;
    // Under one character the width maps to 12 px per unit; otherwise it is 7 px per character
    // plus 5 px of padding. The result is then truncated to 1/256 units. For example, 10 gives 75
    // px, and 75/7·256 = 2742.86 truncates to 2742/256 = 10.7109375; 0.5 gives 6 px, which becomes
    // 219/256 = 0.85546875.
    const double px = displayWidth < 1 ? std::round(displayWidth * 12.0) : std::round(displayWidth * 7.0) + 5.0;
    return std::trunc(px / 7.0 * 256.0) / 256.0;
}

}  // namespace

SheetXml writeSheetData(const WorkbookView& view, int32_t sheet, StyleTable& styles, StringTable& strings,
                        const std::map<int32_t, std::string>* rowExtras, double defaultWidth, FormulaBooks& books)
{
    SheetXml out;
    // Columns.
    const auto cols = view.columns(sheet);
    // With no column runs the part gets no cols element at all.
    if (!cols.empty()) {
        out.cols = "<cols>";
        for (const auto& c : cols) {
            out.cols += "<col min=\"" + std::to_string(c.first) + "\" max=\"" + std::to_string(c.last) + "\" width=\"";
            // Columns without their own size are written at the default width and are not flagged
            // customWidth.
            appendNumber(out.cols, fileWidth(c.size > 0 ? c.size : defaultWidth));
            out.cols += '"';
            if (c.size > 0)
                out.cols += " customWidth=\"1\"";
            if (c.hidden)
                out.cols += " hidden=\"1\"";
            if (c.style)
                out.cols += " style=\"" + std::to_string(styles.xfOf(c.style)) + "\"";
            out.cols += "/>";
        }
        out.cols += "</cols>";
    }
    // Rows with attributes: the model's runs (hidden, height) and the attributes the file
    // had that the host does not model. Walked in step with the cells, never expanded,
    // since a run may cover the rest of the grid.
    std::vector<AxisRun> runs = view.rows(sheet);
    // Runs that neither hide nor size rows need no attributes, so they are dropped; sorting by
    // first row lets runFor search them in binary.
    std::erase_if(runs, [](const AxisRun& a) { return !a.hidden && a.size <= 0; });
    std::sort(runs.begin(), runs.end(), [](const AxisRun& a, const AxisRun& b) { return a.first < b.first; });
    auto runFor = [&](int32_t r) -> const AxisRun* {
        // upper_bound finds the first run starting after r. The run before it is the last one
        // starting at or before r, and r belongs to it only if r is at most its last row.
        auto it = std::upper_bound(runs.begin(), runs.end(), r, [](int32_t row, const AxisRun& a) { return row < a.first; });
        if (it == runs.begin())
            return nullptr;
        --it;
        return r <= it->last ? &*it : nullptr;
    };
    std::string& d = out.sheetData;
    d = "<sheetData>";
    // Rows are 1-based, so 0 in openRow and minRow means no row is open and no cell has been seen
    // yet.
    int32_t openRow = 0;
    int32_t minRow = 0, maxRow = 0, minCol = 0, maxCol = 0;
    auto openRowTag = [&](int32_t r) {
        d += "<row r=\"" + std::to_string(r) + "\"";
        const std::string* extra = nullptr;
        if (rowExtras)
            if (auto it = rowExtras->find(r); it != rowExtras->end())
                extra = &it->second;
        const AxisRun* run = runFor(r);
        // Kept file attributes replace the model's height. They are appended verbatim right after
        // r, so the text must begin with its own space. hidden is still taken from the run.
        if (extra)
            d += *extra;
        else if (run && run->size > 0) {
            d += " ht=\"";
            appendNumber(d, run->size);
            d += "\" customHeight=\"1\"";
        }
        if (run && run->hidden)
            d += " hidden=\"1\"";
        d += '>';
    };
    // The next row at or after `from` that carries attributes, or 0.
    std::size_t runAt = 0;
    // runAt only moves forward, so calls must pass a non-decreasing from. The smaller of the next
    // run row and the next extras row wins; for example, from 4 with a run 3–5 gives 4.
    auto nextAttributed = [&](int32_t from) -> int32_t {
        while (runAt < runs.size() && runs[runAt].last < from)
            ++runAt;
        int32_t next = runAt < runs.size() ? std::max(from, runs[runAt].first) : 0;
        if (rowExtras)
            if (auto it = rowExtras->lower_bound(from); it != rowExtras->end() && (next == 0 || it->first < next))
                next = it->first;
        return next;
    };
    int32_t attributedFrom = 1;
    auto flushRowsBefore = [&](int32_t r) {
        // Rows without cells that still carry attributes.
        for (int32_t next = nextAttributed(attributedFrom); next != 0 && next < r; next = nextAttributed(next + 1)) {
            openRowTag(next);
            d += "</row>";
        }
        // Moving past r keeps a row that had cells from being written again as an empty row.
        attributedFrom = std::max(attributedFrom, r + 1);
    };
    std::string ftext;
    view.forEachCell(sheet, [&](const xl::CellRecord& c) {
        // Each row change closes the open row and opens a new one. The cells must therefore arrive
        // grouped by row in ascending order, or rows are written twice and the flush misses rows.
        if (c.row != openRow) {
            rowDone();
            if (openRow)
                d += "</row>";
            flushRowsBefore(c.row);
            openRowTag(c.row);
            openRow = c.row;
        }
        // The first cell sets all four bounds, and minRow is never lowered afterwards, which
        // relies on ascending row order.
        if (!minRow) {
            minRow = maxRow = c.row;
            minCol = maxCol = c.col;
        }
        maxRow = std::max(maxRow, c.row);
        minCol = std::min(minCol, c.col);
        maxCol = std::max(maxCol, c.col);
        d += "<c r=\"";
        appendCellRef(d, c.row, c.col);
        d += '"';
        // An xf of 0 is the default and is left implicit.
        if (c.style)
            if (const int32_t xf = styles.xfOf(c.style))
                d += " s=\"" + std::to_string(xf) + "\"";
        const automation::Variant& v = c.value;
        const bool formula = !c.formula.empty();
        // A data table's formula goes back as it was read, before the value the file saved.
        const bool computed = formula || !c.dataTable.empty();
        // Stays empty for a value that is not a string, bool, error or number, and then no t
        // attribute and no <v> are written.
        std::string valueText;
        if (v.isString()) {
            // Formula and data-table results are stored inline as t="str"; plain text goes to the
            // shared string table and the cell stores its index.
            if (computed) {
                d += " t=\"str\"";
                appendCellText(valueText, v.string());
            } else {
                d += " t=\"s\"";
                valueText = std::to_string(strings.add(v.string()));
            }
        } else if (v.isBool()) {
            d += " t=\"b\"";
            valueText = v.boolean() ? "1" : "0";
        } else if (v.isError()) {
            d += " t=\"e\"";
            valueText = errorText(v.errorCode());
        } else if (v.isNumber()) {
            // A NaN or infinite number cannot be written as a value, so the whole save fails with
            // WriteFailed naming the cell.
            if (!std::isfinite(v.toDouble()))
                throw XlsxError(XlsxError::Kind::WriteFailed,
                                "cell " + cellRefText(c.row, c.col) + " holds a number that is not finite");
            appendNumber(valueText, v.toDouble());
        }
        if (c.cellMetadata)
            d += " cm=\"" + std::to_string(c.cellMetadata) + "\"";
        if (c.valueMetadata)
            d += " vm=\"" + std::to_string(c.valueMetadata) + "\"";
        d += '>';
        if (formula) {
            if (c.arrayBlock) {
                d += "<f t=\"array\" ref=\"";
                appendCellRef(d, c.arrayBlock->row1, c.arrayBlock->col1);
                // A one-cell array block writes its ref as a single cell, B2 rather than B2:B2.
                if (c.arrayBlock->count() > 1) {
                    d += ':';
                    appendCellRef(d, c.arrayBlock->row2, c.arrayBlock->col2);
                }
                d += "\">";
            } else {
                d += "<f>";
            }
            appendEscaped(d, fileFormula(c.formula, books, c.prefixesAsRead));
            d += "</f>";
        } else {
            // Without a formula, the data-table text is copied raw, as it was read.
            d += c.dataTable;
        }
        // A computed string result gets a <v> even when it is empty, so an empty text result is
        // still written as a value.
        if (!valueText.empty() || (computed && v.isString()))
            d += "<v>" + valueText + "</v>";
        d += "</c>";
    });
    if (openRow)
        d += "</row>";
    // Flushes the attributed rows after the last cell, up to the grid's last row.
    flushRowsBefore(kMaxRows + 1);
    d += "</sheetData>";
    out.dimension = "<dimension ref=\"";
    if (minRow) {
        appendCellRef(out.dimension, minRow, minCol);
        // A single cell gives a one-cell reference; an empty sheet gives A1.
        if (maxRow != minRow || maxCol != minCol) {
            out.dimension += ':';
            appendCellRef(out.dimension, maxRow, maxCol);
        }
    } else {
        out.dimension += "A1";
    }
    out.dimension += "\"/>";
    return out;
}

// A worksheet part: the original with its modelled elements replaced, or a new one.
std::string worksheetPart(const SheetXml& x, bool protect, const std::string* original, const PartLayout* layout,
                          bool originalProtected, const std::string& drawingRelId)
{
    const std::string protection = "<sheetProtection sheet=\"1\" objects=\"1\" scenarios=\"1\"/>";
    // Without the original bytes or a layout with elements, a new part is built in schema order:
    // dimension, sheetViews, sheetFormatPr, cols, sheetData, protection, pageMargins, drawing.
    if (!original || !layout || layout->elements.empty()) {
        std::string out(kXmlHead);
        out += "<worksheet xmlns=\"";
        out += kMainNs;
        out += "\" xmlns:r=\"";
        out += kRelNs;
        out += "\">" + x.dimension + "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
               "<sheetFormatPr defaultRowHeight=\"15\"/>" + x.cols + x.sheetData;
        if (protect)
            out += protection;
        out += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";
        if (!drawingRelId.empty())
            out += "<drawing r:id=\"" + drawingRelId + "\"/>";
        out += "</worksheet>";
        return out;
    }
    std::string out;
    out.reserve(original->size() + x.sheetData.size());
    const auto& els = layout->elements;
    // Everything before the first element, the XML declaration and the root start tag, is copied
    // as it is.
    out.append(*original, 0, els.front().begin);
    bool wroteDimension = false, wroteCols = false;
    uint64_t pos = els.front().begin;
    for (const auto& e : els) {
        out.append(*original, pos, e.begin - pos);  // whitespace between elements
        pos = e.end;
        // sheetPr is the only element that precedes dimension, so the new dimension goes just
        // ahead of the first other element.
        const bool beforeDimension = e.name != "sheetPr";
        if (!wroteDimension && beforeDimension) {
            out += x.dimension;
            wroteDimension = true;
        }
        // The original dimension and cols are dropped; the new cols are written right before
        // sheetData.
        if (e.name == "dimension")
            continue;
        if (e.name == "cols")
            continue;
        if (e.name == "sheetData") {
            if (!wroteCols)
                out += x.cols;
            wroteCols = true;
            out += x.sheetData;
            // sheetProtection follows sheetData, so a newly protected sheet gets it here; an
            // existing one is kept below while protect is set.
            if (protect && !originalProtected)
                out += protection;
            continue;
        }
        // Turning protection off drops the file's sheetProtection element.
        if (e.name == "sheetProtection" && !protect)
            continue;
        out.append(*original, e.begin, e.end - e.begin);
    }
    // The tail after the last element, including the root end tag, is copied unchanged.
    out.append(*original, pos, std::string::npos);
    return out;
}

}  // namespace xl::xlsx
