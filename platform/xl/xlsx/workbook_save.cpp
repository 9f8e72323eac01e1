// Workbook.SaveAs / SaveCopyAs / Save's file half. A book read from a file is written
// back with the parts the host does not model copied unchanged; sheet data, names,
// sheet state, external links and document properties come from the model.

#include "xl/xlsx/workbook_file.h"

#include "xl/xlsx/cell_ref.h"
#include "xl/xlsx/file_formula.h"
#include "xl/xlsx/file_source.h"
#include "xl/xlsx/opc.h"
#include "xl/xlsx/xlsx_error.h"
#include "xl/xlsx/xlsx_errors.h"
#include "xl/xlsx/xml_part.h"
#include "xl/xlsx/zip_writer.h"

#include "xl/numfmt/builtin_formats.h"

#include <xl/book_view.h>
#include <xl/workbook.h>

#include <automation/text.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>
#include <unordered_map>

namespace fs = std::filesystem;

namespace xl::xlsx {

namespace {

constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kCtWorksheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr std::string_view kCtExternalLink = "application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml";
constexpr std::string_view kCtSharedStrings = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
constexpr std::string_view kCtCustom = "application/vnd.openxmlformats-officedocument.custom-properties+xml";
constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

void appendNumber(std::string& out, double d)
{
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    if (ec != std::errc())
        out += "0";
    else
        out.append(buf, p);
}

// The file's width for a displayed width (the inverse of the reader's displayWidth).
double fileWidth(double displayWidth)
{
    if (displayWidth <= 0)
        return 0;
    const double px = displayWidth < 1 ? std::round(displayWidth * 12.0) : std::round(displayWidth * 7.0) + 5.0;
    return std::trunc(px / 7.0 * 256.0) / 256.0;
}

bool isBuiltinName(std::string_view n)
{
    static const char* names[] = {"Print_Area", "Print_Titles", "_FilterDatabase", "Criteria", "Extract",
                                  "Consolidate_Area", "Sheet_Title", "Database", "Auto_Open", "Auto_Close"};
    for (auto b : names)
        if (automation::equalsNoCase(n, b))
            return true;
    return false;
}

// Shared strings collected while the sheets are written.
struct StringTable {
    std::unordered_map<std::string, int32_t> index;
    std::vector<const std::string*> order;
    int64_t uses = 0;
    const std::unordered_map<std::string, std::string>* rich = nullptr;
    int32_t add(const std::string& s)
    {
        ++uses;
        auto [it, inserted] = index.emplace(s, static_cast<int32_t>(order.size()));
        if (inserted)
            order.push_back(&it->first);
        return it->second;
    }
    std::string xml() const
    {
        std::string out(kXmlHead);
        out += "<sst xmlns=\"";
        out += kMainNs;
        out += "\" count=\"" + std::to_string(uses) + "\" uniqueCount=\"" + std::to_string(order.size()) + "\">";
        for (const auto* s : order) {
            if (rich)
                if (auto it = rich->find(*s); it != rich->end()) {
                    out += it->second;  // the formatting runs the file had
                    continue;
                }
            const bool keepSpace = !s->empty() && (s->front() == ' ' || s->back() == ' ' || s->find('\n') != std::string::npos);
            out += keepSpace ? "<si><t xml:space=\"preserve\">" : "<si><t>";
            appendCellText(out, *s);
            out += "</t></si>";
        }
        out += "</sst>";
        return out;
    }
};

// The cell formats of the saved file: the original records where the model kept them,
// new records appended for formats the program set.
class StyleTable {
public:
    StyleTable(std::vector<CellStyle> styles, const FileSource* src, const std::string& stylesXml)
        : styles_(std::move(styles)), src_(src)
    {
        if (!stylesXml.empty())
            parseXml(doc_, stylesXml, "styles");
        map_.assign(styles_.size(), -1);
    }

    int32_t xfOf(StyleId id)
    {
        if (id >= map_.size())
            id = 0;
        if (map_[id] >= 0)
            return map_[id];
        const CellStyle& st = styles_[id];
        int32_t xf = -1;
        if (src_ && st.sourceXf >= 0 && static_cast<std::size_t>(st.sourceXf) < src_->content.styles.size()) {
            const auto& orig = src_->content.styles[static_cast<std::size_t>(st.sourceXf)];
            if (orig.numberFormat == st.numberFormat && orig.bold == st.bold)
                xf = st.sourceXf;
        }
        if (xf < 0)
            xf = id == 0 && !src_ && st == CellStyle{} ? 0 : append(st);
        map_[id] = xf;
        return xf;
    }

    bool changed() const { return changed_; }
    std::string xml() const
    {
        std::ostringstream os;
        doc_.save(os, "", pugi::format_raw);
        return os.str();
    }

    // A minimal style sheet for a new book.
    static std::string fresh()
    {
        std::string out(kXmlHead);
        out += "<styleSheet xmlns=\"";
        out += kMainNs;
        out += "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
               "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
               "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
               "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
               "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
               "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
               "</styleSheet>";
        return out;
    }

private:
    pugi::xml_node ensure(const char* name, const char* before)
    {
        pugi::xml_node root = doc_.document_element();
        pugi::xml_node n = child(root, name);
        if (n)
            return n;
        pugi::xml_node anchor = child(root, before);
        return anchor ? root.insert_child_before(name, anchor) : root.append_child(name);
    }
    static void recount(pugi::xml_node n)
    {
        int count = 0;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                ++count;
        if (n.attribute("count"))
            n.attribute("count").set_value(count);
        else
            n.append_attribute("count").set_value(count);
    }
    int32_t numFmtId(const std::string& code)
    {
        const int builtin = numfmt::builtinFormatId(code);
        if (builtin >= 0)
            return builtin;
        pugi::xml_node fmts = ensure("numFmts", "fonts");
        int32_t maxId = numfmt::kFirstCustomFormatId - 1;
        for (pugi::xml_node f = fmts.first_child(); f; f = f.next_sibling()) {
            if (code == f.attribute("formatCode").value())
                return f.attribute("numFmtId").as_int();
            maxId = std::max(maxId, f.attribute("numFmtId").as_int());
        }
        pugi::xml_node f = fmts.append_child("numFmt");
        f.append_attribute("numFmtId").set_value(maxId + 1);
        f.append_attribute("formatCode").set_value(code.c_str());
        recount(fmts);
        return maxId + 1;
    }
    int32_t append(const CellStyle& st)
    {
        if (!doc_.document_element())
            parseXml(doc_, fresh(), "styles");
        changed_ = true;
        pugi::xml_node root = doc_.document_element();
        pugi::xml_node xfs = ensure("cellXfs", "cellStyles");
        pugi::xml_node fonts = ensure("fonts", "fills");
        // Start from the record the style came from, or the default one.
        pugi::xml_node base;
        int i = 0;
        const int wanted = st.sourceXf >= 0 ? st.sourceXf : 0;
        for (pugi::xml_node x = xfs.first_child(); x; x = x.next_sibling(), ++i)
            if (i == wanted) {
                base = x;
                break;
            }
        pugi::xml_node xf = base ? xfs.append_copy(base) : xfs.append_child("xf");
        const int32_t fmt = numFmtId(st.numberFormat);
        auto set = [&](pugi::xml_node n, const char* a, int v) {
            if (n.attribute(a))
                n.attribute(a).set_value(v);
            else
                n.append_attribute(a).set_value(v);
        };
        set(xf, "numFmtId", fmt);
        set(xf, "applyNumberFormat", 1);
        // A font of the base with bold set as the style wants it.
        const int baseFont = xf.attribute("fontId").as_int();
        pugi::xml_node font;
        i = 0;
        for (pugi::xml_node f = fonts.first_child(); f; f = f.next_sibling(), ++i)
            if (i == baseFont)
                font = f;
        const bool baseBold = font && child(font, "b") && xmlBool(attr(child(font, "b"), "val"), true);
        if (baseBold != st.bold) {
            pugi::xml_node nf = font ? fonts.append_copy(font) : fonts.append_child("font");
            if (pugi::xml_node b = child(nf, "b"))
                nf.remove_child(b);
            if (st.bold)
                nf.prepend_child("b");
            recount(fonts);
            int count = 0;
            for (pugi::xml_node f = fonts.first_child(); f; f = f.next_sibling())
                ++count;
            set(xf, "fontId", count - 1);
            set(xf, "applyFont", 1);
        }
        recount(xfs);
        (void)root;
        int count = 0;
        for (pugi::xml_node x = xfs.first_child(); x; x = x.next_sibling())
            ++count;
        return count - 1;
    }

    const std::vector<CellStyle> styles_;
    const FileSource* src_;
    pugi::xml_document doc_;
    std::vector<int32_t> map_;
    bool changed_ = false;
};

std::string fileFormula(const std::string& text)
{
    static std::vector<LinkedBookName> none;
    static const std::function<std::string(std::string_view)> noFolder;
    return programToFile(text, none, noFolder);
}

// The <sheetData> (with <dimension> and <cols>) of one worksheet.
struct SheetXml {
    std::string dimension, cols, sheetData;
};

SheetXml writeSheetData(const WorkbookView& view, int32_t sheet, StyleTable& styles, StringTable& strings,
                        const std::map<int32_t, std::string>* rowExtras, double defaultWidth)
{
    SheetXml out;
    // Columns.
    const auto cols = view.columns(sheet);
    if (!cols.empty()) {
        out.cols = "<cols>";
        for (const auto& c : cols) {
            out.cols += "<col min=\"" + std::to_string(c.first) + "\" max=\"" + std::to_string(c.last) + "\" width=\"";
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
    std::erase_if(runs, [](const AxisRun& a) { return !a.hidden && a.size <= 0; });
    std::sort(runs.begin(), runs.end(), [](const AxisRun& a, const AxisRun& b) { return a.first < b.first; });
    auto runFor = [&](int32_t r) -> const AxisRun* {
        auto it = std::upper_bound(runs.begin(), runs.end(), r, [](int32_t row, const AxisRun& a) { return row < a.first; });
        if (it == runs.begin())
            return nullptr;
        --it;
        return r <= it->last ? &*it : nullptr;
    };
    std::string& d = out.sheetData;
    d = "<sheetData>";
    int32_t openRow = 0;
    int32_t minRow = 0, maxRow = 0, minCol = 0, maxCol = 0;
    auto openRowTag = [&](int32_t r) {
        d += "<row r=\"" + std::to_string(r) + "\"";
        const std::string* extra = nullptr;
        if (rowExtras)
            if (auto it = rowExtras->find(r); it != rowExtras->end())
                extra = &it->second;
        const AxisRun* run = runFor(r);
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
        attributedFrom = std::max(attributedFrom, r + 1);
    };
    std::string ftext;
    view.forEachCell(sheet, [&](const xl::CellRecord& c) {
        if (c.row != openRow) {
            if (openRow)
                d += "</row>";
            flushRowsBefore(c.row);
            openRowTag(c.row);
            openRow = c.row;
        }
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
        if (c.style)
            if (const int32_t xf = styles.xfOf(c.style))
                d += " s=\"" + std::to_string(xf) + "\"";
        const automation::Variant& v = c.value;
        const bool formula = !c.formula.empty();
        std::string valueText;
        if (v.isString()) {
            if (formula) {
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
            appendNumber(valueText, v.toDouble());
        }
        d += '>';
        if (formula) {
            if (c.arrayBlock) {
                d += "<f t=\"array\" ref=\"";
                appendCellRef(d, c.arrayBlock->row1, c.arrayBlock->col1);
                if (c.arrayBlock->count() > 1) {
                    d += ':';
                    appendCellRef(d, c.arrayBlock->row2, c.arrayBlock->col2);
                }
                d += "\">";
            } else {
                d += "<f>";
            }
            appendEscaped(d, fileFormula(c.formula));
            d += "</f>";
        }
        if (!valueText.empty() || (formula && v.isString()))
            d += "<v>" + valueText + "</v>";
        d += "</c>";
    });
    if (openRow)
        d += "</row>";
    flushRowsBefore(kMaxRows + 1);
    d += "</sheetData>";
    out.dimension = "<dimension ref=\"";
    if (minRow) {
        appendCellRef(out.dimension, minRow, minCol);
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
                          bool originalProtected)
{
    const std::string protection = "<sheetProtection sheet=\"1\" objects=\"1\" scenarios=\"1\"/>";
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
        out += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
        return out;
    }
    std::string out;
    out.reserve(original->size() + x.sheetData.size());
    const auto& els = layout->elements;
    out.append(*original, 0, els.front().begin);
    bool wroteDimension = false, wroteCols = false;
    uint64_t pos = els.front().begin;
    for (const auto& e : els) {
        out.append(*original, pos, e.begin - pos);  // whitespace between elements
        pos = e.end;
        const bool beforeDimension = e.name != "sheetPr";
        if (!wroteDimension && beforeDimension) {
            out += x.dimension;
            wroteDimension = true;
        }
        if (e.name == "dimension")
            continue;
        if (e.name == "cols")
            continue;
        if (e.name == "sheetData") {
            if (!wroteCols)
                out += x.cols;
            wroteCols = true;
            out += x.sheetData;
            if (protect && !originalProtected)
                out += protection;
            continue;
        }
        if (e.name == "sheetProtection" && !protect)
            continue;
        out.append(*original, e.begin, e.end - e.begin);
    }
    out.append(*original, pos, std::string::npos);
    return out;
}

std::string customPropertiesXml(const std::vector<std::pair<std::string, automation::Variant>>& props)
{
    std::string out(kXmlHead);
    out += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
           "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";
    int pid = 2;
    for (const auto& [name, v] : props) {
        out += "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"" + std::to_string(pid++) + "\" name=\"";
        appendEscaped(out, name, true);
        out += "\">";
        if (v.isBool()) {
            out += std::string("<vt:bool>") + (v.boolean() ? "true" : "false") + "</vt:bool>";
        } else if (v.type() == automation::VarType::Integer || v.type() == automation::VarType::Long) {
            out += "<vt:i4>" + std::to_string(v.toLong()) + "</vt:i4>";
        } else if (v.isDate()) {
            // ISO text of the serial, UTC.
            const double serial = v.toDouble();
            const int64_t secs = static_cast<int64_t>(std::llround((serial - 25569.0) * 86400.0));
            std::time_t t = static_cast<std::time_t>(secs);
            char buf[32];
            std::tm tm{};
            gmtime_r(&t, &tm);
            std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
            out += std::string("<vt:filetime>") + buf + "</vt:filetime>";
        } else if (v.isNumber()) {
            out += "<vt:r8>";
            appendNumber(out, v.toDouble());
            out += "</vt:r8>";
        } else {
            out += "<vt:lpwstr>";
            appendEscaped(out, v.isEmpty() ? std::string() : v.toString());
            out += "</vt:lpwstr>";
        }
        out += "</property>";
    }
    out += "</Properties>";
    return out;
}

// The link target as the saved file should record it: relative to the saved file's
// folder where the other book lies beneath it, else a file: URL.
std::string linkTarget(const std::string& fullName, const std::string& saveFolder)
{
    if (fullName.empty() || fullName.front() != '/')
        return percentEncodePath(fullName);
    const fs::path rel = fs::path(fullName).lexically_relative(saveFolder);
    if (!rel.empty() && rel.native().rfind("..", 0) != 0)
        return percentEncodePath(rel.generic_string());
    return "file://" + percentEncodePath(fullName);
}

std::string externalLinkXml(const ExternalBookRecord& b)
{
    std::string out(kXmlHead);
    out += "<externalLink xmlns=\"";
    out += kMainNs;
    out += "\"><externalBook xmlns:r=\"";
    out += kRelNs;
    out += "\" r:id=\"rId1\"><sheetNames>";
    for (const auto& s : b.sheetNames) {
        out += "<sheetName val=\"";
        appendEscaped(out, s, true);
        out += "\"/>";
    }
    out += "</sheetNames><sheetDataSet>";
    std::vector<ExternalBookRecord::Cell> cells = b.cells;
    std::sort(cells.begin(), cells.end(), [](const auto& x, const auto& y) {
        return std::tie(x.sheet, x.row, x.col) < std::tie(y.sheet, y.row, y.col);
    });
    for (std::size_t s = 0; s < b.sheetNames.size(); ++s) {
        out += "<sheetData sheetId=\"" + std::to_string(s) + "\">";
        int32_t row = 0;
        for (const auto& c : cells) {
            if (c.sheet != static_cast<int32_t>(s))
                continue;
            if (c.row != row) {
                if (row)
                    out += "</row>";
                row = c.row;
                out += "<row r=\"" + std::to_string(row) + "\">";
            }
            out += "<cell r=\"";
            appendCellRef(out, c.row, c.col);
            out += '"';
            const auto& v = c.value;
            if (v.isString()) {
                out += " t=\"str\"><v>";
                appendEscaped(out, v.string());
                out += "</v></cell>";
            } else if (v.isBool()) {
                out += std::string(" t=\"b\"><v>") + (v.boolean() ? "1" : "0") + "</v></cell>";
            } else if (v.isError()) {
                out += " t=\"e\"><v>" + std::string(errorText(v.errorCode())) + "</v></cell>";
            } else if (v.isNumber()) {
                out += "><v>";
                appendNumber(out, v.toDouble());
                out += "</v></cell>";
            } else {
                out += "/>";
            }
        }
        if (row)
            out += "</row>";
        out += "</sheetData>";
    }
    out += "</sheetDataSet></externalBook></externalLink>";
    return out;
}

// The content types part: the original's, or a new one, with overrides set for `parts`
// and removed for `dropped`.
std::string contentTypesXml(const std::string* original, const std::vector<std::pair<std::string, std::string_view>>& parts,
                            const std::set<std::string>& dropped)
{
    pugi::xml_document doc;
    if (original)
        parseXml(doc, *original, "[Content_Types].xml");
    else
        parseXml(doc,
                 std::string(kXmlHead) +
                     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                     "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                     "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                     "</Types>",
                 "[Content_Types].xml");
    pugi::xml_node root = doc.document_element();
    std::vector<pugi::xml_node> remove;
    for (pugi::xml_node o = root.first_child(); o; o = o.next_sibling()) {
        if (localName(o) != "Override")
            continue;
        const std::string name = foldPartName(o.attribute("PartName").value());
        if (dropped.count(name))
            remove.push_back(o);
        for (const auto& p : parts)
            if (foldPartName(p.first) == name)
                remove.push_back(o);
    }
    for (auto& o : remove)
        root.remove_child(o);
    for (const auto& [name, type] : parts) {
        pugi::xml_node o = root.append_child("Override");
        o.append_attribute("PartName").set_value(("/" + name).c_str());
        o.append_attribute("ContentType").set_value(std::string(type).c_str());
    }
    std::ostringstream os;
    doc.save(os, "", pugi::format_raw);
    return os.str();
}

std::string uniqueRelId(const std::vector<Relationship>& rels, int& next)
{
    for (;;) {
        std::string id = "rId" + std::to_string(next++);
        if (!findRel(rels, id))
            return id;
    }
}

}  // namespace

void saveWorkbookFile(const Workbook& book, const std::string& filename)
{
    const std::string path = localPathOf(filename);
    const fs::path target(path);
    std::error_code ec;
    if (!fs::is_directory(target.parent_path(), ec))
        throw automation::AutomationError(automation::err::PathNotFound,
                                          "'" + path + "' cannot be saved: the folder does not exist.");
    try {
        const WorkbookView view(book);
        const auto* src = dynamic_cast<const FileSource*>(view.source());
        const ZipPackage* pkg = src ? src->package.get() : nullptr;
        const auto sheets = view.sheets();
        const auto names = view.names();
        const auto links = view.externalBooks();
        const auto props = view.customProperties();
        const std::string saveFolder = target.parent_path().string();

        // Written parts by name; parts of the source that are not carried over.
        std::vector<std::pair<std::string, std::string>> written;
        std::set<std::string> dropped;  // folded names
        std::vector<std::pair<std::string, std::string_view>> overrides;

        std::string stylesPart = "xl/styles.xml";
        std::vector<Relationship> wbRels;
        std::string wbPart = "xl/workbook.xml";
        if (src) {
            wbPart = src->workbookPart;
            wbRels = readRelationships(*pkg, wbPart);
            if (auto r = findRelOfType(wbRels, reltype::Styles))
                stylesPart = r->resolved;
        }
        const std::string wbFolder = partFolder(wbPart);
        StyleTable styles(view.styles(), src, pkg && pkg->contains(stylesPart) ? pkg->read(stylesPart) : std::string());
        StringTable strings;
        if (src)
            strings.rich = &src->richStrings;

        // Which file sheet each model sheet continues.
        std::vector<int32_t> fileSheetOf(sheets.size(), -1);
        std::vector<bool> used(src ? src->content.sheets.size() : 0, false);
        if (src) {
            for (std::size_t i = 0; i < sheets.size(); ++i)
                for (std::size_t j = 0; j < src->content.sheets.size(); ++j) {
                    const auto& fs = src->content.sheets[j];
                    if (!used[j] && automation::equalsNoCase(fs.name, sheets[i].name) &&
                        (fs.kind == SheetKind::Chartsheet) == sheets[i].isChart) {
                        fileSheetOf[i] = static_cast<int32_t>(j);
                        used[j] = true;
                        break;
                    }
                }
            // A sheet the program renamed keeps its part when it stands where it stood.
            for (std::size_t i = 0; i < sheets.size() && i < used.size(); ++i)
                if (fileSheetOf[i] < 0 && !used[i] &&
                    (src->content.sheets[i].kind == SheetKind::Chartsheet) == sheets[i].isChart &&
                    src->content.sheets[i].kind != SheetKind::Other) {
                    fileSheetOf[i] = static_cast<int32_t>(i);
                    used[i] = true;
                }
            for (std::size_t j = 0; j < used.size(); ++j)
                if (!used[j] && src->content.sheets[j].kind != SheetKind::Other) {
                    dropped.insert(foldPartName(src->content.sheets[j].part));
                    dropped.insert(foldPartName(relsPartFor(src->content.sheets[j].part)));
                }
        }

        // Relationships of the workbook: everything but sheets, links, strings and the calc chain.
        std::vector<Relationship> rels;
        for (const auto& r : wbRels) {
            if (typeIs(r, reltype::Worksheet) || typeIs(r, reltype::Chartsheet) || typeIs(r, reltype::ExternalLink) ||
                typeIs(r, reltype::SharedStrings) || typeIs(r, "/calcChain")) {
                if (!r.external && !(typeIs(r, reltype::Worksheet) || typeIs(r, reltype::Chartsheet)))
                    dropped.insert(foldPartName(r.resolved));
                if (typeIs(r, reltype::ExternalLink) && !r.external)
                    dropped.insert(foldPartName(relsPartFor(r.resolved)));
                continue;
            }
            rels.push_back(r);
        }
        if (!src)
            rels.push_back({"rId1", kRelBase + "/styles", "styles.xml", false, "xl/styles.xml"});
        int nextId = 1;
        // A new relationship id, taken by none of the file's (kept ones are added later).
        auto newRelId = [&] {
            for (;;) {
                std::string id = "rId" + std::to_string(nextId++);
                if (!findRel(rels, id) && !findRel(wbRels, id))
                    return id;
            }
        };
        std::set<std::string> takenParts;
        for (const auto& e : pkg ? pkg->entries() : std::vector<ZipPackage::Entry>{})
            takenParts.insert(foldPartName(e.name));

        // Sheets.
        struct SheetEntry {
            std::string name, relId;
            int32_t sheetId;
            XlSheetVisibility state;
        };
        std::vector<SheetEntry> sheetEntries;
        int32_t maxSheetId = 0;
        if (src)
            for (const auto& s : src->content.sheets)
                maxSheetId = std::max(maxSheetId, s.sheetId);
        int newSheetNumber = 1;
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            const auto& s = sheets[i];
            SheetEntry e{s.name, {}, 0, s.visibility};
            const SheetInfo* orig = fileSheetOf[i] >= 0 ? &src->content.sheets[static_cast<std::size_t>(fileSheetOf[i])] : nullptr;
            std::string part;
            if (orig) {
                part = orig->part;
                e.sheetId = orig->sheetId;
                const Relationship* r0 = findRel(wbRels, orig->relId);
                e.relId = orig->relId;
                if (r0)
                    rels.push_back(*r0);
            } else {
                if (s.isChart)
                    continue;  // chart sheets made by the program are not written
                do {
                    part = wbFolder + "worksheets/sheet" + std::to_string(newSheetNumber++) + ".xml";
                } while (takenParts.count(foldPartName(part)));
                takenParts.insert(foldPartName(part));
                e.sheetId = ++maxSheetId;
                e.relId = newRelId();
                rels.push_back({e.relId, kRelBase + "/worksheet", part.substr(wbFolder.size()), false, part});
                overrides.push_back({part, kCtWorksheet});
            }
            if (!s.isChart) {
                const int32_t sheetNo = static_cast<int32_t>(i);
                const auto extras = orig ? &src->rowExtras[static_cast<std::size_t>(fileSheetOf[i])] : nullptr;
                const SheetXml x = writeSheetData(view, sheetNo, styles, strings, extras, view.defaultColumnWidth(sheetNo));
                std::string original;
                if (orig)
                    original = pkg->read(orig->part);
                written.push_back({part, worksheetPart(x, s.protectContents, orig ? &original : nullptr,
                                                       orig ? &src->layouts[static_cast<std::size_t>(fileSheetOf[i])] : nullptr,
                                                       orig && orig->protectContents)});
            }
            sheetEntries.push_back(std::move(e));
        }
        if (sheetEntries.empty())
            throw XlsxError(XlsxError::Kind::WriteFailed, "'" + path + "' cannot be saved: the workbook has no sheets");
        // Sheets the host does not model (dialog and macro sheets) stay, after the others;
        // their relationships were kept above.
        if (src)
            for (const auto& fs : src->content.sheets)
                if (fs.kind == SheetKind::Other)
                    sheetEntries.push_back({fs.name, fs.relId, fs.sheetId, fs.state});

        // Shared strings.
        {
            std::string part = wbFolder + "sharedStrings.xml";
            const std::string id = newRelId();
            rels.push_back({id, kRelBase + "/sharedStrings", "sharedStrings.xml", false, part});
            written.push_back({part, strings.xml()});
            overrides.push_back({part, kCtSharedStrings});
            dropped.erase(foldPartName(part));
        }

        // External links.
        std::vector<std::string> linkIds;
        for (std::size_t i = 0; i < links.size(); ++i) {
            const std::string part = wbFolder + "externalLinks/externalLink" + std::to_string(i + 1) + ".xml";
            const std::string id = newRelId();
            rels.push_back({id, kRelBase + "/externalLink", part.substr(wbFolder.size()), false, part});
            linkIds.push_back(id);
            written.push_back({part, externalLinkXml(links[i])});
            written.push_back({relsPartFor(part),
                               writeRelationships({{"rId1", kRelBase + "/externalLinkPath",
                                                    linkTarget(links[i].target, saveFolder), true, {}}})});
            overrides.push_back({part, kCtExternalLink});
            dropped.erase(foldPartName(part));
            dropped.erase(foldPartName(relsPartFor(part)));
        }

        // Styles, when the program added formats.
        if (!src)
            written.push_back({"xl/styles.xml", StyleTable::fresh()});
        // (xfOf was called for every cell above; a changed table is written below.)

        // The workbook part.
        {
            pugi::xml_document doc;
            if (src)
                parseXml(doc, pkg->read(wbPart), wbPart);
            else
                parseXml(doc,
                         std::string(kXmlHead) + "<workbook xmlns=\"" + std::string(kMainNs) + "\" xmlns:r=\"" +
                             std::string(kRelNs) + "\"><bookViews><workbookView/></bookViews><sheets/><calcPr/></workbook>",
                         wbPart);
            pugi::xml_node wb = doc.document_element();
            // The prefix bound to the relationships namespace.
            std::string r = "r";
            bool found = false;
            for (pugi::xml_attribute a = wb.first_attribute(); a; a = a.next_attribute()) {
                std::string_view n(a.name());
                if (n.rfind("xmlns:", 0) == 0 && kRelNs == a.value()) {
                    r = std::string(n.substr(6));
                    found = true;
                }
            }
            if (!found)
                wb.append_attribute("xmlns:r").set_value(std::string(kRelNs).c_str());
            const std::string rid = r + ":id";
            auto findOrInsert = [&](const char* name, std::initializer_list<const char*> after) {
                if (pugi::xml_node n = child(wb, name)) {
                    while (n.first_child())
                        n.remove_child(n.first_child());
                    while (n.first_attribute())
                        n.remove_attribute(n.first_attribute());
                    return n;
                }
                pugi::xml_node anchor;
                for (const char* a : after)
                    if (pugi::xml_node x = child(wb, a))
                        anchor = x;
                return anchor ? wb.insert_child_after(name, anchor) : wb.prepend_child(name);
            };
            pugi::xml_node sheetsNode = findOrInsert("sheets", {"fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews"});
            for (const auto& e : sheetEntries) {
                pugi::xml_node s = sheetsNode.append_child("sheet");
                s.append_attribute("name").set_value(e.name.c_str());
                s.append_attribute("sheetId").set_value(e.sheetId);
                if (e.state == xlSheetHidden)
                    s.append_attribute("state").set_value("hidden");
                else if (e.state == xlSheetVeryHidden)
                    s.append_attribute("state").set_value("veryHidden");
                s.append_attribute(rid.c_str()).set_value(e.relId.c_str());
            }
            if (pugi::xml_node old = child(wb, "externalReferences"); old && links.empty())
                wb.remove_child(old);
            if (!links.empty()) {
                pugi::xml_node refs = findOrInsert("externalReferences", {"sheets", "functionGroups"});
                for (const auto& id : linkIds)
                    refs.append_child("externalReference").append_attribute(rid.c_str()).set_value(id.c_str());
            }
            if (pugi::xml_node old = child(wb, "definedNames"); old && names.empty())
                wb.remove_child(old);
            if (!names.empty()) {
                pugi::xml_node dn = findOrInsert("definedNames", {"sheets", "functionGroups", "externalReferences"});
                for (const auto& n : names) {
                    pugi::xml_node d = dn.append_child("definedName");
                    d.append_attribute("name").set_value(((isBuiltinName(n.name) ? "_xlnm." : "") + n.name).c_str());
                    if (n.localSheet) {
                        // Positions among the written sheets.
                        int32_t pos = 0, k = 0;
                        for (std::size_t i = 0; i < sheets.size(); ++i) {
                            if (static_cast<int32_t>(i) == *n.localSheet)
                                pos = k;
                            if (!(sheets[i].isChart && fileSheetOf[i] < 0))
                                ++k;
                        }
                        d.append_attribute("localSheetId").set_value(pos);
                    }
                    if (n.hidden)
                        d.append_attribute("hidden").set_value(1);
                    d.text().set(fileFormula(n.refersTo).c_str());
                }
            }
            if (pugi::xml_node views = child(wb, "bookViews"))
                if (pugi::xml_node v = child(views, "workbookView")) {
                    const int32_t active = std::clamp<int32_t>(view.activeSheet(), 0, static_cast<int32_t>(sheetEntries.size()) - 1);
                    if (v.attribute("activeTab"))
                        v.attribute("activeTab").set_value(active);
                    else
                        v.append_attribute("activeTab").set_value(active);
                    if (v.attribute("firstSheet") && v.attribute("firstSheet").as_int() > active)
                        v.attribute("firstSheet").set_value(active);
                }
            std::ostringstream os;
            doc.save(os, "", pugi::format_raw);
            written.push_back({wbPart, os.str()});
            written.push_back({relsPartFor(wbPart), writeRelationships(rels)});
        }

        if (styles.changed())
            written.push_back({stylesPart, styles.xml()});

        // Document properties and the package relationships.
        {
            std::vector<Relationship> rootRels = pkg ? readRelationships(*pkg, "") : std::vector<Relationship>{};
            if (!src)
                rootRels.push_back({"rId1", kRelBase + "/officeDocument", "xl/workbook.xml", false, "xl/workbook.xml"});
            const Relationship* custom = findRelOfType(rootRels, reltype::CustomProperties);
            std::string customPart = custom && !custom->external ? custom->resolved : "docProps/custom.xml";
            bool rootChanged = !src;
            if (props.empty()) {
                if (custom) {
                    dropped.insert(foldPartName(customPart));
                    rootRels.erase(std::remove_if(rootRels.begin(), rootRels.end(),
                                                  [](const Relationship& r) { return typeIs(r, reltype::CustomProperties); }),
                                   rootRels.end());
                    rootChanged = true;
                }
            } else {
                if (!custom) {
                    int n = 1;
                    rootRels.push_back({uniqueRelId(rootRels, n), kRelBase + "/custom-properties", customPart, false, customPart});
                    rootChanged = true;
                }
                written.push_back({customPart, customPropertiesXml(props)});
                overrides.push_back({customPart, kCtCustom});
            }
            if (rootChanged)
                written.push_back({"_rels/.rels", writeRelationships(rootRels)});
        }

        // Content types.
        {
            std::string original;
            if (pkg)
                original = pkg->read("[Content_Types].xml");
            written.insert(written.begin(), {"[Content_Types].xml", contentTypesXml(pkg ? &original : nullptr, overrides, dropped)});
        }

        // The archive: written parts first in the source's order, then the new ones.
        ZipWriter zw(path);
        std::set<std::string> writtenNames;
        for (const auto& w : written)
            writtenNames.insert(foldPartName(w.first));
        std::unordered_map<std::string, std::size_t> writtenAt;
        for (std::size_t i = 0; i < written.size(); ++i)
            writtenAt[foldPartName(written[i].first)] = i;
        std::set<std::string> done;
        auto emit = [&](const std::string& folded) {
            auto it = writtenAt.find(folded);
            if (it == writtenAt.end() || done.count(folded))
                return;
            done.insert(folded);
            zw.add(written[it->second].first, std::move(written[it->second].second));
        };
        emit(foldPartName("[Content_Types].xml"));
        if (pkg)
            for (const auto& e : pkg->entries()) {
                const std::string folded = foldPartName(e.name);
                if (writtenNames.count(folded))
                    emit(folded);
                else if (!dropped.count(folded))
                    zw.copy(*pkg, e.index, e.name);
            }
        for (const auto& w : written)
            emit(foldPartName(w.first));
        zw.commit();
    } catch (const XlsxError& e) {
        throw toAutomationError(e);
    }
}

}  // namespace xl::xlsx
