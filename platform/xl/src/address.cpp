#include "src/address.h"

#include "xl/cell_address.h"

#include "formula/printer.h"

#include <cctype>
#include <charconv>

namespace xl::detail {

namespace {
// The parts of an address are written into a buffer on the stack and appended once:
// a string grown a character at a time pays a check and a call for each.
// Room for any cell: "R[-2147483647]C[-2147483647]", or "$" letters "$" digits.
constexpr std::size_t kCellRoom = 32;

// The letters of a column.
char* putColumnName(char* p, int32_t col)
{
    char letters[8];
    int n = 0;
    for (; col > 0 && n < 8; col = (col - 1) / 26)
        letters[n++] = char('A' + (col - 1) % 26);
    while (n > 0)
        *p++ = letters[--n];
    return p;
}

char* putNumber(char* p, int32_t n)
{
    return std::to_chars(p, p + 11, n).ptr;
}

// "R[-2]", "R" or "R5": a relative offset in brackets, nothing for the same row.
char* putR1C1Part(char* p, char letter, int32_t n, bool absolute, int32_t relativeTo)
{
    *p++ = letter;
    if (absolute) {
        p = putNumber(p, n);
    } else if (n != relativeTo) {
        *p++ = '[';
        p = putNumber(p, n - relativeTo);
        *p++ = ']';
    }
    return p;
}

char* putRow(char* p, int32_t row, const AddressStyle& st)
{
    if (st.r1c1)
        return putR1C1Part(p, 'R', row, st.rowAbsolute, st.relRow);
    if (st.rowAbsolute)
        *p++ = '$';
    return putNumber(p, row);
}

char* putColumn(char* p, int32_t col, const AddressStyle& st)
{
    if (st.r1c1)
        return putR1C1Part(p, 'C', col, st.colAbsolute, st.relCol);
    if (st.colAbsolute)
        *p++ = '$';
    return putColumnName(p, col);
}

char* putCell(char* p, int32_t row, int32_t col, const AddressStyle& st)
{
    return st.r1c1 ? putColumn(putRow(p, row, st), col, st) : putRow(putColumn(p, col, st), row, st);
}
}  // namespace

std::string columnName(int32_t col)
{
    char letters[8];
    return std::string(letters, putColumnName(letters, col));
}

int32_t columnNumber(std::string_view letters)
{
    if (letters.empty() || letters.size() > 3)
        return 0;
    int32_t n = 0;
    for (char ch : letters) {
        if (!std::isalpha(static_cast<unsigned char>(ch)))
            return 0;
        n = n * 26 + (std::toupper(static_cast<unsigned char>(ch)) - 'A' + 1);
    }
    return n <= kMaxColumns ? n : 0;
}

namespace {

void appendBlock(std::string& out, const CellRect& b, const AddressStyle& st)
{
    const bool wholeCols = b.row1 == 1 && b.row2 == kMaxRows;
    const bool wholeRows = b.col1 == 1 && b.col2 == kMaxColumns;
    char text[2 * kCellRoom + 1];
    char* p = text;
    if (wholeRows) {
        p = putRow(p, b.row1, st);
        if (!st.r1c1 || b.row1 != b.row2) {
            *p++ = ':';
            p = putRow(p, b.row2, st);
        }
    } else if (wholeCols) {
        p = putColumn(p, b.col1, st);
        if (!st.r1c1 || b.col1 != b.col2) {
            *p++ = ':';
            p = putColumn(p, b.col2, st);
        }
    } else {
        p = putCell(p, b.row1, b.col1, st);
        if (b.row1 != b.row2 || b.col1 != b.col2) {
            *p++ = ':';
            p = putCell(p, b.row2, b.col2, st);
        }
    }
    out.append(text, p);
}

}  // namespace

std::string blockAddress(const CellRect& b, const AddressStyle& st)
{
    std::string s;
    appendBlock(s, b, st);
    return s;
}

std::string cellAddress(int32_t row, int32_t col, const AddressStyle& st)
{
    char text[kCellRoom];
    return std::string(text, putCell(text, row, col, st));
}

std::string rangeAddress(std::span<const CellRect> blocks, const AddressStyle& style)
{
    std::string s;
    for (const auto& b : blocks) {
        if (!s.empty())
            s += ',';
        appendBlock(s, b, style);
    }
    return s;
}

namespace {

struct Part {
    int32_t row = 0, col = 0;  // 0: absent
};

// "$A$1", "A", "$5": a cell, a column or a row.
std::optional<Part> parsePart(std::string_view t)
{
    Part p;
    std::size_t i = 0;
    if (i < t.size() && t[i] == '$')
        ++i;
    std::size_t l = i;
    while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i])))
        ++i;
    if (i > l) {
        p.col = columnNumber(t.substr(l, i - l));
        if (p.col == 0)
            return std::nullopt;
    }
    if (i < t.size() && t[i] == '$') {
        if (p.col == 0 && l != i)
            return std::nullopt;
        ++i;
    }
    std::size_t d = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        ++i;
    if (i != t.size())
        return std::nullopt;
    if (i > d) {
        if (i - d > 7)
            return std::nullopt;
        p.row = std::stoi(std::string(t.substr(d, i - d)));
        if (p.row < 1 || p.row > kMaxRows)
            return std::nullopt;
    }
    if (p.row == 0 && p.col == 0)
        return std::nullopt;
    return p;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::optional<CellRect> parseBlock(std::string_view t)
{
    t = trim(t);
    auto colon = t.find(':');
    auto a = parsePart(t.substr(0, colon));
    if (!a)
        return std::nullopt;
    if (colon == std::string_view::npos) {
        if (a->row == 0 || a->col == 0)
            return std::nullopt;
        return CellRect{a->row, a->col, a->row, a->col};
    }
    auto b = parsePart(t.substr(colon + 1));
    if (!b)
        return std::nullopt;
    CellRect r;
    if (a->row && a->col && b->row && b->col)
        r = {a->row, a->col, b->row, b->col};
    else if (!a->row && !b->row && a->col && b->col)
        r = {1, a->col, kMaxRows, b->col};
    else if (!a->col && !b->col && a->row && b->row)
        r = {a->row, 1, b->row, kMaxColumns};
    else
        return std::nullopt;
    if (r.row1 > r.row2)
        std::swap(r.row1, r.row2);
    if (r.col1 > r.col2)
        std::swap(r.col1, r.col2);
    return r;
}

}  // namespace

std::optional<std::vector<CellRect>> parseA1(std::string_view text)
{
    std::vector<CellRect> out;
    std::size_t start = 0;
    while (true) {
        auto comma = text.find(',', start);
        auto b = parseBlock(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!b)
            return std::nullopt;
        out.push_back(*b);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return out;
}

namespace {

// "R", "R3", "R[-2]" (kind 'R') or the same with 'C'. Returns the coordinate and how much was read.
bool parseCoord(std::string_view t, std::size_t& i, char kind, int32_t rel, int32_t& out, bool& present)
{
    present = false;
    if (i >= t.size() || std::toupper(static_cast<unsigned char>(t[i])) != kind)
        return true;
    present = true;
    ++i;
    if (i < t.size() && t[i] == '[') {
        auto close = t.find(']', i);
        if (close == std::string_view::npos)
            return false;
        try {
            out = rel + std::stoi(std::string(t.substr(i + 1, close - i - 1)));
        } catch (...) {
            return false;
        }
        i = close + 1;
        return true;
    }
    std::size_t d = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        ++i;
    out = i > d ? std::stoi(std::string(t.substr(d, i - d))) : rel;
    return true;
}

std::optional<Part> parseR1C1Part(std::string_view t, int32_t relRow, int32_t relCol)
{
    Part p;
    std::size_t i = 0;
    bool hasR = false, hasC = false;
    if (!parseCoord(t, i, 'R', relRow, p.row, hasR) || !parseCoord(t, i, 'C', relCol, p.col, hasC))
        return std::nullopt;
    if (i != t.size() || (!hasR && !hasC))
        return std::nullopt;
    if ((hasR && (p.row < 1 || p.row > kMaxRows)) || (hasC && (p.col < 1 || p.col > kMaxColumns)))
        return std::nullopt;
    if (!hasR)
        p.row = 0;
    if (!hasC)
        p.col = 0;
    return p;
}

}  // namespace

std::optional<std::vector<CellRect>> parseR1C1(std::string_view text, int32_t relRow, int32_t relCol)
{
    std::vector<CellRect> out;
    std::size_t start = 0;
    while (true) {
        auto comma = text.find(',', start);
        auto t = trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        auto colon = t.find(':');
        auto a = parseR1C1Part(t.substr(0, colon), relRow, relCol);
        if (!a)
            return std::nullopt;
        Part b = *a;
        if (colon != std::string_view::npos) {
            auto pb = parseR1C1Part(t.substr(colon + 1), relRow, relCol);
            if (!pb)
                return std::nullopt;
            b = *pb;
        }
        CellRect r;
        if (a->row && a->col && b.row && b.col)
            r = {a->row, a->col, b.row, b.col};
        else if (!a->row && !b.row)
            r = {1, a->col, kMaxRows, b.col};
        else if (!a->col && !b.col)
            r = {a->row, 1, b.row, kMaxColumns};
        else
            return std::nullopt;
        if (r.row1 > r.row2)
            std::swap(r.row1, r.row2);
        if (r.col1 > r.col2)
            std::swap(r.col1, r.col2);
        out.push_back(r);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return out;
}

namespace {
bool needsQuotes(const std::string& s)
{
    for (unsigned char ch : s)
        if (!(std::isalnum(ch) || ch == '_' || ch == '.' || ch >= 0x80))
            return true;
    return s.empty() || std::isdigit(static_cast<unsigned char>(s[0]));
}

std::string doubled(const std::string& s)
{
    std::string out;
    for (char ch : s) {
        out += ch;
        if (ch == '\'')
            out += ch;
    }
    return out;
}
}  // namespace

std::string sheetPrefix(const std::string& sheet) { return formula::quoteSheetName(sheet); }

std::string externalPrefix(const std::string& book, const std::string& sheet)
{
    std::string inner = "[" + book + "]" + sheet;
    if (needsQuotes(book) || needsQuotes(sheet) || formula::quoteSheetName(sheet) != sheet)
        return "'" + doubled(inner) + "'!";
    return inner + "!";
}

}  // namespace xl::detail

namespace xl {

char* putCellAddress(char* out, int32_t row, int32_t column)
{
    return detail::putNumber(detail::putColumnName(out, column), row);
}

}  // namespace xl
