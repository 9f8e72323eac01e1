#include "xlsx/sheet_reader.h"

#include "xlsx/channel.h"
#include "xlsx/file_formula.h"
#include "xlsx/read_limits.h"
#include "crypt/file_error.h"
#include "xlsx/xml_part.h"
#include "xlsx/zip_package.h"

#include "numfmt/date_serial.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <thread>
#include <unordered_map>
#include <utility>

namespace xl::xlsx {

std::optional<double> isoDateToSerial(std::string_view t, bool date1904)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double sec = 0;
    auto num = [&](std::size_t pos, std::size_t len, int& out) {
        if (pos + len > t.size())
            return false;
        auto [p, ec] = std::from_chars(t.data() + pos, t.data() + pos + len, out);
        return ec == std::errc() && p == t.data() + pos + len;
    };
    if (!num(0, 4, y) || t.size() < 10 || t[4] != '-' || !num(5, 2, mo) || t[7] != '-' || !num(8, 2, d))
        return std::nullopt;
    if (t.size() >= 19 && t[10] == 'T') {
        if (!num(11, 2, h) || !num(14, 2, mi))
            return std::nullopt;
        auto s = parseDouble(t.substr(17, t.find_first_of("Z+-", 17) == std::string_view::npos
                                              ? std::string_view::npos
                                              : t.find_first_of("Z+-", 17) - 17));
        if (!s)
            return std::nullopt;
        sec = *s;
    }
    const auto sys = date1904 ? numfmt::DateSystem::Date1904 : numfmt::DateSystem::Date1900;
    auto serial = numfmt::dateToSerial(y, mo, d, sys);
    if (!serial)
        return std::nullopt;
    return *serial + (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
}

namespace {

// The name without its prefix; element names are short, so one scan finds both the
// prefix and the end.
std::string_view local(const XML_Char* name)
{
    const char* start = name;
    const char* p = name;
    for (; *p; ++p)
        if (*p == ':')
            start = p + 1;
    return {start, static_cast<std::size_t>(p - start)};
}

// Compares a name with a literal; the fixed length lets the compiler inline the compare.
template <std::size_t N>
bool is(std::string_view name, const char (&literal)[N])
{
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// A one-letter name such as "r", "t" or "s", compared without measuring it.
bool isName(const XML_Char* name, char c) { return name[0] == c && name[1] == 0; }

// The kinds of cell the "t" attribute gives; anything unknown reads as a number.
enum class CellType : uint8_t { Number, SharedString, InlineString, FormulaString, Boolean, Error, Date };

CellType cellType(std::string_view t)
{
    if (t == "s") return CellType::SharedString;
    if (t == "str") return CellType::FormulaString;
    if (t == "inlineStr") return CellType::InlineString;
    if (t == "b") return CellType::Boolean;
    if (t == "e") return CellType::Error;
    if (t == "d") return CellType::Date;
    return CellType::Number;
}

// The top-level elements the reader looks into.
enum class Top : uint8_t { None, SheetData, Cols, DataValidations, TableParts, MergeCells, Other };

Top topOf(std::string_view name)
{
    if (is(name, "sheetData")) return Top::SheetData;
    if (is(name, "cols")) return Top::Cols;
    if (is(name, "dataValidations")) return Top::DataValidations;
    if (is(name, "tableParts")) return Top::TableParts;
    if (is(name, "mergeCells")) return Top::MergeCells;
    return Top::Other;
}

const XML_Char* findAttr(const XML_Char** atts, std::string_view name)
{
    for (int i = 0; atts[i]; i += 2)
        if (local(atts[i]) == name && std::string_view(atts[i]).find(':') == std::string_view::npos)
            return atts[i + 1];
    return nullptr;
}

const XML_Char* findPrefixedAttr(const XML_Char** atts, std::string_view name)
{
    for (int i = 0; atts[i]; i += 2) {
        std::string_view a(atts[i]);
        if (a.find(':') != std::string_view::npos && local(atts[i]) == name && a.substr(0, 6) != "xmlns:")
            return atts[i + 1];
    }
    return nullptr;
}

// An attribute as the file wrote it, for writing back: ` name="value"`.
void appendAttribute(std::string& out, std::string_view name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendEscaped(out, value, true);
    out += '"';
}

bool boolAttr(const XML_Char* v, bool fallback)
{
    if (!v)
        return fallback;
    std::string_view s(v);
    if (s == "1" || s == "true")
        return true;
    if (s == "0" || s == "false")
        return false;
    return fallback;
}

int32_t validationType(std::string_view s)
{
    if (s == "whole") return xlValidateWholeNumber;
    if (s == "decimal") return xlValidateDecimal;
    if (s == "list") return xlValidateList;
    if (s == "date") return xlValidateDate;
    if (s == "time") return xlValidateTime;
    if (s == "textLength") return xlValidateTextLength;
    if (s == "custom") return xlValidateCustom;
    return xlValidateInputOnly;
}

int32_t validationOperator(std::string_view s)
{
    if (s == "notBetween") return xlNotBetween;
    if (s == "equal") return xlEqual;
    if (s == "notEqual") return xlNotEqual;
    if (s == "greaterThan") return xlGreater;
    if (s == "lessThan") return xlLess;
    if (s == "greaterThanOrEqual") return xlGreaterEqual;
    if (s == "lessThanOrEqual") return xlLessEqual;
    return xlBetween;
}

// Offsets of a text in a batch's arena.
struct Span {
    uint32_t at = 0, size = 0;
};

// A cell as the file writes it: its attributes and texts, not yet read. The parsing
// thread only gathers these; CellReader reads them on the caller's thread.
struct RawCell {
    int32_t row = 0;  // of the row element around it
    // Nothing where the file leaves the attribute or element out.
    std::optional<Span> ref, type, style, value, formula, formulaKind, sharedIndex, formulaRef;
    std::optional<Span> cellMetadata, valueMetadata;  // cm, vm
    std::optional<Span> formulaAttributes;  // a data table's, as written
    Span inlineText;
};

// Cells and rows as the parsing thread hands them over, their texts in one arena.
class CellBatch {
public:
    // A batch is passed on at this many items or arena bytes, whichever comes first.
    // Parts are at most 2 GiB, so offsets fit in 32 bits.
    static constexpr std::size_t kItems = 4096, kBytes = 1 << 20;

    struct Item {
        RawCell cell;  // a row item uses cell.row
        bool isRow = false, hidden = false;
        std::optional<double> height;
        Span extra;  // a row's other attributes, as written
    };

    Span keep(std::string_view s)
    {
        Span span = open();
        arena_.append(s);
        return close(span);
    }
    // A text that arrives in pieces: open, append, close.
    Span open() const { return {static_cast<uint32_t>(arena_.size()), 0}; }
    void append(const char* s, std::size_t n) { arena_.append(s, n); }
    Span close(Span span) const
    {
        span.size = static_cast<uint32_t>(arena_.size() - span.at);
        return span;
    }
    std::string_view view(const Span& s) const { return std::string_view(arena_).substr(s.at, s.size); }
    std::string_view view(const std::optional<Span>& s) const { return s ? view(*s) : std::string_view(); }

    std::vector<Item>& items() { return items_; }
    const std::vector<Item>& items() const { return items_; }
    bool full() const { return items_.size() >= kItems || arena_.size() >= kBytes; }

private:
    std::vector<Item> items_;
    std::string arena_;
};

// Streams a worksheet part through expat on the parsing thread: the sheet-level
// settings go into its SheetInfo, the cells into batches as they are written.
class WorksheetParser {
public:
    WorksheetParser(int32_t sheetIndex, SheetInfo& info, Channel<CellBatch>& out)
        : sheetIndex_(sheetIndex), info_(info), out_(out)
    {
        parser_ = XML_ParserCreate(nullptr);
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &WorksheetParser::onStart, &WorksheetParser::onEnd);
        XML_SetCharacterDataHandler(parser_, &WorksheetParser::onText);
        XML_SetStartDoctypeDeclHandler(parser_, &WorksheetParser::onDoctype);
        XML_SetEntityDeclHandler(parser_, &WorksheetParser::onEntity);
    }
    ~WorksheetParser() { XML_ParserFree(parser_); }

    void feed(const char* data, std::size_t n, bool last)
    {
        if (!error_.empty())
            return;
        if (XML_Parse(parser_, data, static_cast<int>(n), last) == XML_STATUS_ERROR) {
            if (error_.empty())
                error_ = std::string("is not well-formed XML (") + XML_ErrorString(XML_GetErrorCode(parser_)) +
                         " at line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + ")";
        }
    }
    // Passes on what is gathered; nothing once the reader has stopped taking batches.
    void flush()
    {
        if (!batch_.items().empty())
            out_.push(std::exchange(batch_, CellBatch()));
    }
    const std::string& error() const { return error_; }
    SheetReadResult& result() { return result_; }

private:
    static void onDoctype(void* ud, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<WorksheetParser*>(ud)->stop("declares a document type, which workbook parts never do");
    }
    static void onEntity(void* ud, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                         const XML_Char*, const XML_Char*)
    {
        static_cast<WorksheetParser*>(ud)->stop("declares entities, which workbook parts never do");
    }
    static void onStart(void* ud, const XML_Char* name, const XML_Char** atts)
    {
        static_cast<WorksheetParser*>(ud)->start(local(name), atts);
    }
    static void onEnd(void* ud, const XML_Char* name) { static_cast<WorksheetParser*>(ud)->end(local(name)); }
    static void onText(void* ud, const XML_Char* s, int len)
    {
        auto* self = static_cast<WorksheetParser*>(ud);
        if (self->collectCell_) {
            self->batch_.append(s, static_cast<std::size_t>(len));
            if (self->batch_.close(self->open_).size > kMaxCellTextBytes)
                self->stop("has a cell in row " + std::to_string(self->lastRow_) + " with " + tooLongText());
        } else if (self->collect_) {
            self->text_.append(s, static_cast<std::size_t>(len));
            if (self->text_.size() > kMaxCellTextBytes)
                self->stop("has a validation formula with " + tooLongText());
        }
    }

    void stop(const std::string& why)
    {
        if (error_.empty())
            error_ = why;
        XML_StopParser(parser_, XML_FALSE);
    }

    void start(std::string_view name, const XML_Char** atts)
    {
        ++depth_;
        if (depth_ == 2) {
            result_.layout.elements.push_back(
                {std::string(name), static_cast<uint64_t>(XML_GetCurrentByteIndex(parser_)), 0});
            startTagBytes_ = static_cast<uint64_t>(XML_GetCurrentByteCount(parser_));
            top_ = topOf(name);
        }
        if (top_ == Top::SheetData) {
            if (depth_ == 4 && is(name, "c"))
                startCell(atts);
            else if (depth_ == 3 && is(name, "row"))
                startRow(atts);
            else if (inCell_) {
                if (depth_ == 5 && is(name, "v")) {
                    open_ = batch_.open();
                    collectCell_ = true;
                } else if (depth_ == 5 && is(name, "f")) {
                    startFormula(atts);
                } else if (depth_ == 5 && is(name, "is")) {
                    inInline_ = true;
                    open_ = batch_.open();
                } else if (inInline_ && is(name, "t") && !inPhonetic_) {
                    collectCell_ = true;
                } else if (is(name, "rPh")) {
                    inPhonetic_ = true;
                }
            }
            return;
        }
        if (depth_ == 2 && is(name, "sheetFormatPr")) {
            if (auto v = findAttr(atts, "defaultColWidth"))
                info_.defaultColWidth = parseDouble(v);
            if (auto v = findAttr(atts, "baseColWidth"))
                if (auto d = parseInt32(v))
                    info_.baseColWidth = *d;
            if (auto v = findAttr(atts, "defaultRowHeight"))
                info_.defaultRowHeight = parseDouble(v);
        } else if (depth_ == 3 && top_ == Top::Cols && is(name, "col")) {
            ColumnInfo c;
            auto mn = findAttr(atts, "min");
            auto mx = findAttr(atts, "max");
            // A missing or unreadable bound reads as 0, which is outside the grid.
            const double a = mn ? parseDouble(mn).value_or(0) : 0;
            const double b = mx ? parseDouble(mx).value_or(0) : 0;
            if (a < 1 || b < a || b > kMaxColumns)
                return stop("has a column entry outside the grid");
            c.min = static_cast<int32_t>(a);
            c.max = static_cast<int32_t>(b);
            if (auto w = findAttr(atts, "width"))
                c.width = parseDouble(w);
            c.hidden = boolAttr(findAttr(atts, "hidden"), false);
            if (auto s = findAttr(atts, "style"))
                c.style = parseInt32(s).value_or(0);
            info_.columns.push_back(c);
        } else if (depth_ == 2 && is(name, "sheetProtection")) {
            // The defaults differ per attribute: sheet="1" protects contents; objects
            // and scenarios are protected only when set.
            info_.protectContents = boolAttr(findAttr(atts, "sheet"), false);
            info_.protectDrawingObjects = info_.protectContents && boolAttr(findAttr(atts, "objects"), false);
            info_.protectScenarios = info_.protectContents && boolAttr(findAttr(atts, "scenarios"), false);
        } else if (depth_ == 3 && top_ == Top::DataValidations && is(name, "dataValidation")) {
            ValidationInfo v;
            if (auto s = findAttr(atts, "sqref"))
                v.sqref = s;
            if (auto s = findAttr(atts, "type"))
                v.type = validationType(s);
            if (auto s = findAttr(atts, "operator"))
                v.op = validationOperator(s);
            v.allowBlank = boolAttr(findAttr(atts, "allowBlank"), false);
            v.showDropDown = !boolAttr(findAttr(atts, "showDropDown"), false);
            if (auto s = findAttr(atts, "promptTitle")) v.promptTitle = s;
            if (auto s = findAttr(atts, "prompt")) v.prompt = s;
            if (auto s = findAttr(atts, "errorTitle")) v.errorTitle = s;
            if (auto s = findAttr(atts, "error")) v.error = s;
            info_.validations.push_back(std::move(v));
        } else if (depth_ == 4 && top_ == Top::DataValidations && (is(name, "formula1") || is(name, "formula2"))) {
            text_.clear();
            collect_ = true;
        } else if (depth_ == 2 && is(name, "drawing")) {
            if (auto id = findPrefixedAttr(atts, "id"))
                result_.drawingRelId = id;
        } else if (depth_ == 3 && top_ == Top::MergeCells && is(name, "mergeCell")) {
            // Cells merged into one: a reference that is no block inside the grid is passed over.
            RangeRef r;
            if (auto ref = findAttr(atts, "ref"); ref && parseRangeRef(ref, r))
                info_.merges.push_back({std::min(r.first.row, r.last.row), std::min(r.first.col, r.last.col),
                                        std::max(r.first.row, r.last.row), std::max(r.first.col, r.last.col)});
        } else if (depth_ == 3 && top_ == Top::TableParts && is(name, "tablePart")) {
            if (auto id = findPrefixedAttr(atts, "id"))
                result_.tableParts.push_back(id);
        }
    }

    void end(std::string_view name)
    {
        if (top_ == Top::SheetData) {
            if (inCell_) {
                if (depth_ == 5 && is(name, "v")) {
                    cell_.value = batch_.close(open_);
                    collectCell_ = false;
                } else if (depth_ == 5 && is(name, "f")) {
                    cell_.formula = batch_.close(open_);
                    collectCell_ = false;
                } else if (inInline_ && is(name, "t")) {
                    collectCell_ = false;
                } else if (is(name, "rPh")) {
                    inPhonetic_ = false;
                } else if (depth_ == 5 && is(name, "is")) {
                    cell_.inlineText = batch_.close(open_);
                    inInline_ = false;
                } else if (depth_ == 4) {
                    inCell_ = false;
                    batch_.items().push_back({cell_, false, false, std::nullopt, {}});
                    if (batch_.full())
                        flush();
                }
            }
        } else if (depth_ == 4 && top_ == Top::DataValidations && (is(name, "formula1") || is(name, "formula2"))) {
            if (!info_.validations.empty())
                (is(name, "formula1") ? info_.validations.back().formula1 : info_.validations.back().formula2) = text_;
            collect_ = false;
        }
        if (depth_ == 2) {
            auto& e = result_.layout.elements.back();
            const auto idx = static_cast<uint64_t>(XML_GetCurrentByteIndex(parser_));
            const auto cnt = static_cast<uint64_t>(XML_GetCurrentByteCount(parser_));
            e.end = cnt == 0 ? e.begin + startTagBytes_ : idx + cnt;  // an empty element has no end tag
            top_ = Top::None;
        } else if (depth_ == 1) {
            result_.layout.rootEnd = static_cast<uint64_t>(XML_GetCurrentByteIndex(parser_));
        }
        --depth_;
    }

    void startRow(const XML_Char** atts)
    {
        int32_t r = lastRow_ + 1;
        bool hidden = false;
        std::optional<double> height;
        std::string& extra = attributes_;
        extra.clear();
        for (int i = 0; atts[i]; i += 2) {
            std::string_view n(atts[i]);
            std::string_view v(atts[i + 1]);
            if (isName(atts[i], 'r')) {
                auto d = parseDouble(v);
                if (!d || *d < 1 || *d > kMaxRows)
                    return stop("has a row number outside the grid ('" + std::string(v) + "')");
                r = static_cast<int32_t>(*d);
            } else if (n == "hidden") {
                hidden = boolAttr(atts[i + 1], false);
            } else if (n == "spans") {
            } else {
                if (n == "ht")
                    height = parseDouble(v);
                appendAttribute(extra, n, v);
            }
        }
        if (r <= lastRow_)
            return stop("has rows out of order (row " + std::to_string(r) + ")");
        lastRow_ = r;
        if (hidden || height || !extra.empty()) {
            CellBatch::Item item;
            item.isRow = true;
            item.cell.row = r;
            item.hidden = hidden;
            item.height = height;
            item.extra = batch_.keep(extra);
            batch_.items().push_back(item);
            if (batch_.full())
                flush();
        }
    }

    void startCell(const XML_Char** atts)
    {
        inCell_ = true;
        cell_ = RawCell{};
        cell_.row = lastRow_ > 0 ? lastRow_ : 1;
        for (int i = 0; atts[i]; i += 2) {
            if (isName(atts[i], 'r'))
                cell_.ref = batch_.keep(atts[i + 1]);
            else if (isName(atts[i], 't'))
                cell_.type = batch_.keep(atts[i + 1]);
            else if (isName(atts[i], 's'))
                cell_.style = batch_.keep(atts[i + 1]);
            else if (is(atts[i], "cm"))
                cell_.cellMetadata = batch_.keep(atts[i + 1]);
            else if (is(atts[i], "vm"))
                cell_.valueMetadata = batch_.keep(atts[i + 1]);
        }
    }

    void startFormula(const XML_Char** atts)
    {
        for (int i = 0; atts[i]; i += 2) {
            if (isName(atts[i], 't'))
                cell_.formulaKind = batch_.keep(atts[i + 1]);
            else if (is(atts[i], "si"))
                cell_.sharedIndex = batch_.keep(atts[i + 1]);
            else if (is(atts[i], "ref"))
                cell_.formulaRef = batch_.keep(atts[i + 1]);
        }
        // The host does not compute data tables: such a formula goes back on its cell
        // with every attribute it was written with.
        if (cell_.formulaKind && batch_.view(cell_.formulaKind) == "dataTable") {
            attributes_.clear();
            for (int i = 0; atts[i]; i += 2)
                appendAttribute(attributes_, atts[i], atts[i + 1]);
            cell_.formulaAttributes = batch_.keep(attributes_);
        }
        open_ = batch_.open();
        collectCell_ = true;
    }

    int32_t sheetIndex_;
    SheetInfo& info_;
    Channel<CellBatch>& out_;
    XML_Parser parser_;
    std::string error_;
    SheetReadResult result_;

    int depth_ = 0;
    Top top_ = Top::None;
    uint64_t startTagBytes_ = 0;
    bool collect_ = false;  // a sheet-level text into text_
    std::string text_;

    int32_t lastRow_ = 0;
    bool inCell_ = false, inInline_ = false, inPhonetic_ = false;
    bool collectCell_ = false;  // a cell's text into the batch, from open_
    Span open_;
    RawCell cell_;
    std::string attributes_;  // a row's or a data table formula's, as written
    CellBatch batch_;
};

// Reads the gathered cells on the caller's thread and gives them to the sink.
class CellReader {
public:
    CellReader(int32_t sheetIndex, std::string where, const std::vector<std::string>& sst, bool date1904,
               CellSink& sink)
        : sheetIndex_(sheetIndex), where_(std::move(where)), sst_(sst), date1904_(date1904), sink_(sink),
          moveShared_(sink.wantsMovedFormulas())
    {
    }

    void take(const CellBatch& batch)
    {
        for (const auto& item : batch.items()) {
            if (item.isRow)
                sink_.row(sheetIndex_, item.cell.row, item.hidden, item.height, batch.view(item.extra));
            else
                cell(item.cell, batch);
        }
    }

private:
    [[noreturn]] void stop(const std::string& why) { fail(where_ + why); }

    void cell(const RawCell& raw, const CellBatch& b)
    {
        if (raw.row != row_) {
            row_ = raw.row;
            lastCol_ = 0;
        }
        SheetCell rec;
        rec.row = raw.row;
        rec.col = lastCol_ + 1;
        if (raw.ref) {
            CellRef ref;
            if (!parseCellRef(b.view(raw.ref), ref))
                stop("has a cell reference outside the grid ('" + std::string(b.view(raw.ref)) + "')");
            rec.row = ref.row;
            rec.col = ref.col;
        }
        const CellType type = raw.type ? cellType(b.view(raw.type)) : CellType::Number;
        if (raw.style)
            rec.style = parseInt32(b.view(raw.style)).value_or(0);
        if (raw.cellMetadata)
            rec.cellMetadata = static_cast<uint32_t>(std::max(parseInt32(b.view(raw.cellMetadata)).value_or(0), 0));
        if (raw.valueMetadata)
            rec.valueMetadata = static_cast<uint32_t>(std::max(parseInt32(b.view(raw.valueMetadata)).value_or(0), 0));
        if (rec.col > kMaxColumns)
            stop("has a cell outside the grid");
        lastCol_ = rec.col;

        const std::string_view value = b.view(raw.value);
        switch (type) {
        case CellType::SharedString:
            if (raw.value) {
                auto idx = parseDouble(value);
                if (!idx || *idx < 0 || *idx >= static_cast<double>(sst_.size()))
                    stop("cell " + cellRefText(rec.row, rec.col) + " refers to a shared string that does not exist");
                rec.type = SheetCell::Type::String;
                rec.text = sst_[static_cast<std::size_t>(*idx)];
                rec.sharedString = static_cast<int32_t>(*idx);
            }
            break;
        case CellType::InlineString:
            rec.type = SheetCell::Type::String;
            unescaped_ = unescapeOoxml(b.view(raw.inlineText));
            rec.text = unescaped_;
            break;
        case CellType::FormulaString:
            rec.type = SheetCell::Type::String;
            unescaped_ = unescapeOoxml(value);
            rec.text = unescaped_;
            break;
        case CellType::Boolean:
            if (raw.value) {
                rec.type = SheetCell::Type::Boolean;
                rec.boolean = value == "1" || value == "true";
            }
            break;
        case CellType::Error:
            if (raw.value) {
                rec.type = SheetCell::Type::Error;
                rec.error = errorCodeFromText(value);
                if (rec.error == 0)
                    rec.error = automation::xlerr::Value;
            }
            break;
        case CellType::Date:
            if (raw.value) {
                auto serial = isoDateToSerial(value, date1904_);
                if (!serial)
                    stop("cell " + cellRefText(rec.row, rec.col) + " holds an unreadable date");
                rec.type = SheetCell::Type::Number;
                rec.number = *serial;
            }
            break;
        case CellType::Number:
            if (raw.value && !value.empty()) {
                auto d = parseDouble(value);
                if (!d)
                    stop("cell " + cellRefText(rec.row, rec.col) + " holds an unreadable number");
                rec.type = SheetCell::Type::Number;
                rec.number = *d;
            }
            break;
        }

        const std::string_view kind = b.view(raw.formulaKind);
        const std::string_view text = b.view(raw.formula);
        if (raw.formula && kind == "dataTable") {
            // Its cells keep the values the file saved; the formula is kept as written.
            dataTable_ = "<f";
            dataTable_ += b.view(raw.formulaAttributes);
            if (text.empty()) {
                dataTable_ += "/>";
            } else {
                dataTable_ += '>';
                appendEscaped(dataTable_, text);
                dataTable_ += "</f>";
            }
            rec.dataTable = dataTable_;
        } else if (raw.formula) {
            const int32_t sharedIndex =
                raw.sharedIndex ? parseInt32(b.view(raw.sharedIndex)).value_or(-1) : -1;
            if (kind == "shared" && sharedIndex >= 0) {
                if (!text.empty()) {
                    shared_[sharedIndex] = {std::string(text), rec.row, rec.col};
                    rec.hasFormula = true;
                    rec.formula = text;
                    rec.sharedIndex = sharedIndex;
                    rec.sharedMaster = true;
                } else if (auto it = shared_.find(sharedIndex); it != shared_.end()) {
                    if (moveShared_)
                        moveFormula(it->second.text, rec.row - it->second.row, rec.col - it->second.col, moved_);
                    else
                        moved_.clear();
                    rec.hasFormula = true;
                    rec.formula = moved_;
                    rec.sharedIndex = sharedIndex;
                } else {
                    stop("cell " + cellRefText(rec.row, rec.col) + " shares a formula that was never given");
                }
            } else if (!text.empty()) {
                rec.hasFormula = true;
                rec.formula = text;
                if (kind == "array") {
                    rec.isArrayMaster = true;
                    if (!raw.formulaRef || !parseRangeRef(b.view(raw.formulaRef), rec.arrayRange))
                        rec.arrayRange = {{rec.row, rec.col}, {rec.row, rec.col}};
                }
            }
        }
        if (rec.type == SheetCell::Type::Blank && !rec.hasFormula && rec.style == 0 && !rec.cellMetadata &&
            !rec.valueMetadata && rec.dataTable.empty())
            return;
        sink_.cell(sheetIndex_, rec);
    }

    struct Shared {
        std::string text;
        int32_t row, col;
    };

    int32_t sheetIndex_;
    std::string where_;  // "sheet 'Name' (part 'xl/...') ", before each fault
    const std::vector<std::string>& sst_;
    bool date1904_;
    CellSink& sink_;
    bool moveShared_;
    int32_t row_ = 0, lastCol_ = 0;
    std::unordered_map<int32_t, Shared> shared_;
    std::string unescaped_, moved_, dataTable_;
};

// Inflating, parsing and reading the cells run side by side: the part is inflated
// on one thread, parsed on another, and the cells are read and reach the sink on the
// caller's.
struct ReadPipeline {
    Channel<std::vector<char>> chunks{8};
    Channel<CellBatch> batches{8};
    std::exception_ptr inflateError, parseError;
};

// The two threads. Leaving scope stops and waits for them, so this is declared after
// everything they use.
struct ReadThreads {
    ReadPipeline& pipe;
    std::thread inflater, parser;

    ~ReadThreads()
    {
        pipe.chunks.cancel();
        pipe.batches.cancel();
        join();
    }
    void join()
    {
        if (inflater.joinable())
            inflater.join();
        if (parser.joinable())
            parser.join();
    }
};

struct Stopped {};

}  // namespace

SheetReadResult readWorksheet(const ZipPackage& pkg, const std::string& partName, int32_t sheetIndex, SheetInfo& info,
                              const std::vector<std::string>& sharedStrings, bool date1904, CellSink& sink)
{
    const std::string where = "sheet '" + info.name + "' (part '" + partName + "') ";
    ReadPipeline pipe;
    WorksheetParser p(sheetIndex, info, pipe.batches);
    CellReader reader(sheetIndex, where, sharedStrings, date1904, sink);

    ReadThreads threads{pipe, {}, {}};
    threads.inflater = std::thread([&] {
        try {
            pkg.stream(partName, [&](const char* data, std::size_t n) {
                if (!pipe.chunks.push(std::vector<char>(data, data + n)))
                    throw Stopped{};
            });
        } catch (const Stopped&) {
        } catch (...) {
            pipe.inflateError = std::current_exception();
        }
        pipe.chunks.close();
    });
    threads.parser = std::thread([&] {
        try {
            while (auto chunk = pipe.chunks.pop()) {
                if (pipe.batches.cancelled())
                    break;
                p.feed(chunk->data(), chunk->size(), false);
            }
            if (!pipe.batches.cancelled()) {
                p.feed("", 0, true);
                p.flush();
            }
        } catch (...) {
            pipe.parseError = std::current_exception();
        }
        pipe.batches.close();
        pipe.chunks.cancel();  // an inflater still running has nobody to feed
    });

    while (auto batch = pipe.batches.pop())
        reader.take(*batch);  // a fault here stops both threads on the way out
    threads.join();

    // A damaged package explains a parse that broke off, so its error comes first.
    if (pipe.inflateError)
        std::rethrow_exception(pipe.inflateError);
    if (pipe.parseError)
        std::rethrow_exception(pipe.parseError);
    if (!p.error().empty())
        fail(where + p.error());
    return std::move(p.result());
}

}  // namespace xl::xlsx
