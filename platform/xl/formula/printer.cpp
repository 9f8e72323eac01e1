#include "formula/printer.h"

#include "formula/detail/operand_syntax.h"
#include "formula/function_registry.h"

#include <automation/text.h>

#include <array>
#include <charconv>
#include <vector>

namespace xl::formula {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when a sheet or book name must be quoted to read back as itself.
bool needsQuotes(std::string_view s)
{
    if (s.empty())
        return true;
    if (isDigit(s[0]) || s[0] == '.')
        return true;
    for (char c : s) {
        // Letters, digits, "_" and "." (most names hold nothing else) are word characters.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '_' || c == '.')
            continue;
        const auto u = static_cast<unsigned char>(c);
        if (!(detail::isWordChar(u) && c != '?' && c != '\\'))
            return true;
    }
    // Names that read as logical values or references: "TRUE", "A1", "R1C1", "R", "C", "RC".
    // An A1 cell ends in its row's digits.
    RefCoord r, c;
    if (isDigit(s.back()) && detail::parseA1Cell(s, r, c))
        return true;
    // Each of those begins with one of these letters: a sheet's name beginning with
    // another (most, "Data") is known without its upper case made.
    const char first = s[0];
    const bool keywordLetter = first == 'T' || first == 't' || first == 'F' || first == 'f' || first == 'R' ||
                               first == 'r' || first == 'C' || first == 'c';
    if (static_cast<unsigned char>(first) < 0x80 && !keywordLetter)
        return false;
    const std::string up = automation::toUpper(s);
    if (up == "TRUE" || up == "FALSE" || up == "R" || up == "C" || up == "RC")
        return true;
    if (up[0] == 'R' || up[0] == 'C') {
        auto syntax = detail::scanOperand(s, 0, RefStyle::R1C1);
        if (syntax.kind == TokenKind::Reference && syntax.end == s.size())
            return true;
    }
    return false;
}

void appendDoubled(std::string& out, std::string_view s, char quote)
{
    for (char c : s) {
        out += c;
        if (c == quote)
            out += quote;
    }
}

std::string doubled(std::string_view s, char quote)
{
    std::string out;
    appendDoubled(out, s, quote);
    return out;
}

// "/data" -> "/data/"; the root "/" as it is.
std::string folderPart(const std::string& folder)
{
    if (folder.empty() || folder == "/")
        return folder;
    return folder + "/";
}

// A prefix of sheets of the formula's own book, "Data!", "'My Data'!", "Sheet1:Sheet3!":
// the most common prefix, made in place.
void appendSheetPrefix(std::string& out, const SheetPrefix& p)
{
    const bool quote = needsQuotes(p.firstSheet) || (!p.lastSheet.empty() && needsQuotes(p.lastSheet));
    if (!quote) {
        out += p.firstSheet;
        if (!p.lastSheet.empty()) {
            out += ':';
            out += p.lastSheet;
        }
        out += '!';
        return;
    }
    out += '\'';
    appendDoubled(out, p.firstSheet, '\'');
    if (!p.lastSheet.empty()) {
        out += ':';
        appendDoubled(out, p.lastSheet, '\'');
    }
    out += "'!";
}

// Any other prefix: another book's, or a name's of a book.
std::string prefixText(const SheetPrefix& p, const PrintOptions& o)
{
    BookSpec book = p.book;
    if (!book.empty() && o.book)
        book = o.book(book);
    std::string sheets = p.firstSheet;
    if (!p.lastSheet.empty())
        sheets += ":" + p.lastSheet;
    // A name of the book itself, read past a sheet's name of the same name. A file name
    // holding a bracket would read back as a folder, a book and a sheet ("plan [v2].xlsx").
    if (book.empty() && sheets.empty()) {
        if (o.ownBook.empty() || o.ownBook.find_first_of("[]") != std::string_view::npos)
            return "[0]!";
        book.file = o.ownBook;
    }
    if (book.empty()) {
        std::string text;
        appendSheetPrefix(text, p);
        return text;
    }
    if (p.firstSheet.empty()) {
        // A book-level name: "Book.xlsx!Name", "'/folder/Book.xlsx'!Name", "[1]!Name".
        if (book.index > 0 && book.file.empty())
            return "[" + std::to_string(book.index) + "]!";
        if (book.folder.empty() && !detail::endsWithBookExtension(book.file)) {
            // "Prices!Rate" would read as a sheet's name: "[Prices]!Rate".
            const std::string text = "[" + book.file + "]";
            return needsQuotes(book.file) ? "'" + doubled(text, '\'') + "'!" : text + "!";
        }
        std::string text = folderPart(book.folder) + book.file;
        return (!book.folder.empty() || needsQuotes(book.file)) ? "'" + doubled(text, '\'') + "'!" : text + "!";
    }
    std::string bookText = book.index > 0 && book.file.empty() ? std::to_string(book.index) : book.file;
    std::string text = folderPart(book.folder) + "[" + bookText + "]" + sheets;
    // In R1C1 a bracketed number is also an offset ("R[2]"): "A2:[2]Data!A2" would read as
    // one sheet's name, so a link's number is quoted there.
    const bool quote = !book.folder.empty() || (book.index == 0 && needsQuotes(book.file)) || needsQuotes(p.firstSheet) ||
                       (!p.lastSheet.empty() && needsQuotes(p.lastSheet)) ||
                       (o.style == RefStyle::R1C1 && book.index > 0 && book.file.empty());
    return quote ? "'" + doubled(text, '\'') + "'!" : text + "!";
}

std::string numberLiteral(double d) { return numberText(d); }

std::string scalarLiteral(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Number: return numberLiteral(v.number());
    case ValueKind::Text: return "\"" + doubled(v.text(), '"') + "\"";
    case ValueKind::Boolean: return v.boolean() ? "TRUE" : "FALSE";
    case ValueKind::Error: return std::string(errorText(v.error()));
    default: return {};
    }
}

void appendNumber(std::string& out, int32_t v)
{
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

// The A1 text of a reference, "$B$24998", "A:C", made in a buffer and appended at once:
// a cell is the most common piece of a formula.
class A1Text {
public:
    // A column on the grid: "A" to "XFD".
    void column(const RefCoord& c, int32_t v)
    {
        if (c.absolute)
            *end_++ = '$';
        end_ = putColumnLetters(end_, v);
    }
    // A row on the grid.
    void row(const RefCoord& r, int32_t v)
    {
        if (r.absolute)
            *end_++ = '$';
        end_ = std::to_chars(end_, buffer_ + sizeof buffer_, v + 1).ptr;
    }
    void colon() { *end_++ = ':'; }
    std::string_view text() const { return {buffer_, static_cast<std::size_t>(end_ - buffer_)}; }

private:
    char buffer_[32];  // "$XFD$1048576:$XFD$1048576" at most
    char* end_ = buffer_;
};

void appendR1C1Coord(std::string& out, char letter, const RefCoord& c)
{
    out += letter;
    if (c.absolute) {
        appendNumber(out, c.value + 1);
    } else if (c.value != 0) {
        out += '[';
        appendNumber(out, c.value);
        out += ']';
    }
}

std::string bracketItem(std::string_view s)
{
    std::string out = "[";
    for (char c : s) {
        if (c == '[' || c == ']' || c == '#' || c == '\'' || c == '@')
            out += '\'';
        out += c;
    }
    return out + "]";
}

// The form the program writes to its files: Table1[Column], Table1[[#This Row],[A]:[B]].
std::string structuredText(const StructuredNode& s)
{
    static constexpr std::pair<uint8_t, std::string_view> parts[] = {{tablepart::All, "#All"},
                                                                      {tablepart::Headers, "#Headers"},
                                                                      {tablepart::Data, "#Data"},
                                                                      {tablepart::Totals, "#Totals"},
                                                                      {tablepart::ThisRow, "#This Row"}};
    std::vector<std::string> items;
    for (const auto& [bit, text] : parts)
        if (s.parts & bit)
            items.push_back("[" + std::string(text) + "]");
    std::string columns;
    if (!s.firstColumn.empty())
        columns = bracketItem(s.firstColumn) + (s.lastColumn.empty() ? "" : ":" + bracketItem(s.lastColumn));
    if (items.empty() && s.lastColumn.empty())
        return s.table + (columns.empty() ? "[]" : columns);
    if (columns.empty() && items.size() == 1)
        return s.table + items[0];
    std::string out = s.table + "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    if (!columns.empty())
        out += (items.empty() ? "" : ",") + columns;
    return out + "]";
}

// A composite node being printed, with the child to print next.
struct Open {
    std::size_t node;
    std::size_t nextChild;
    uint16_t printed;
};

// The open nodes, innermost last. A formula as typed nests a few levels, kept here without
// an allocation; a deeper one (a file may hold a chain of any length) goes on in a vector.
class OpenNodes {
public:
    bool empty() const { return size_ == 0; }
    Open& back() { return size_ > inline_.size() ? more_.back() : inline_[size_ - 1]; }
    void push(const Open& open)
    {
        if (size_ < inline_.size())
            inline_[size_] = open;
        else
            more_.push_back(open);
        ++size_;
    }
    void pop()
    {
        if (size_ > inline_.size())
            more_.pop_back();
        --size_;
    }

private:
    std::array<Open, 16> inline_;
    std::vector<Open> more_;
    std::size_t size_ = 0;
};

class Printer {
public:
    Printer(const Formula& f, const PrintOptions& o) : f_(f), o_(o) {}

    std::string run()
    {
        std::string out;
        if (o_.leadingEquals)
            out += '=';
        if (!f_.nodes.empty())
            print(out);
        return out;
    }

private:
    // Absolute coordinate of a reference part at the printing cell; -1 for an absolute
    // one off the grid (no formula the parser reads has one).
    int32_t at(const RefCoord& c, int32_t origin, int32_t limit) const
    {
        const int32_t v = coordinateAt(c, origin, limit);
        return (v < 0 || v >= limit) ? -1 : v;
    }

    void appendReference(std::string& out, const RefNode& r) const
    {
        // A copy can turn a mixed range around ("$A1:B1" copied two columns left); it is shown in order.
        const RefCoord* firstRow = &r.firstRow;
        const RefCoord* lastRow = &r.lastRow;
        const RefCoord* firstColumn = &r.firstColumn;
        const RefCoord* lastColumn = &r.lastColumn;
        int32_t r1 = at(*firstRow, o_.row, MaxRows), r2 = at(*lastRow, o_.row, MaxRows);
        int32_t c1 = at(*firstColumn, o_.column, MaxColumns), c2 = at(*lastColumn, o_.column, MaxColumns);
        if (r1 > r2 && r2 >= 0) {
            std::swap(firstRow, lastRow);
            std::swap(r1, r2);
        }
        if (c1 > c2 && c2 >= 0) {
            std::swap(firstColumn, lastColumn);
            std::swap(c1, c2);
        }
        if (o_.style == RefStyle::R1C1) {
            switch (r.shape) {
            case RefShape::Cell:
                appendR1C1Coord(out, 'R', *firstRow);
                appendR1C1Coord(out, 'C', *firstColumn);
                return;
            case RefShape::Area:
                appendR1C1Coord(out, 'R', *firstRow);
                appendR1C1Coord(out, 'C', *firstColumn);
                out += ':';
                appendR1C1Coord(out, 'R', *lastRow);
                appendR1C1Coord(out, 'C', *lastColumn);
                return;
            case RefShape::Rows:
                appendR1C1Coord(out, 'R', *firstRow);
                if (!(*firstRow == *lastRow)) {
                    out += ':';
                    appendR1C1Coord(out, 'R', *lastRow);
                }
                return;
            case RefShape::Columns:
                appendR1C1Coord(out, 'C', *firstColumn);
                if (!(*firstColumn == *lastColumn)) {
                    out += ':';
                    appendR1C1Coord(out, 'C', *lastColumn);
                }
                return;
            }
        }
        A1Text text;
        switch (r.shape) {
        case RefShape::Cell:
            if (r1 < 0 || c1 < 0)
                break;
            text.column(*firstColumn, c1);
            text.row(*firstRow, r1);
            out += text.text();
            return;
        case RefShape::Area:
            if (r1 < 0 || c1 < 0 || r2 < 0 || c2 < 0)
                break;
            text.column(*firstColumn, c1);
            text.row(*firstRow, r1);
            text.colon();
            text.column(*lastColumn, c2);
            text.row(*lastRow, r2);
            out += text.text();
            return;
        case RefShape::Rows:
            if (r1 < 0 || r2 < 0)
                break;
            text.row(*firstRow, r1);
            text.colon();
            text.row(*lastRow, r2);
            out += text.text();
            return;
        case RefShape::Columns:
            if (c1 < 0 || c2 < 0)
                break;
            text.column(*firstColumn, c1);
            text.colon();
            text.column(*lastColumn, c2);
            out += text.text();
            return;
        }
        out += "#REF!";
    }

    // A prefix as the formula's text has it. One printed before in this call is copied
    // from there: a formula that names a sheet again names it with the same prefix.
    void appendPrefix(std::string& out, int32_t index)
    {
        if (index < kRememberedPrefixes && (printedPrefixes_ & (1u << index))) {
            out.append(out, printedAt_[index].start, printedAt_[index].size);
            return;
        }
        const SheetPrefix& p = f_.prefixes[index];
        if (p.book.empty() && !p.firstSheet.empty())
            appendSheetPrefix(out, p);
        else
            out += prefixText(p, o_);
    }

    // Right after "part:" (not "part :", not "(...):").
    static bool rightAfterRange(const std::string& out)
    {
        const auto before = out.size() >= 2 ? static_cast<unsigned char>(out[out.size() - 2]) : ' ';
        return out.size() >= 2 && out.back() == ':' && (detail::isWordChar(before) || before == ']' || before == '$');
    }

    // A sheet's prefix as printed where it stands: right after "part:" it is quoted, or
    // "Rate:[1]Data!A2" would read as one prefix of the sheets "Rate" to "[1]Data"; only
    // a cell in A1 ("A1:Data!B2") is never read so.
    void appendPrefixAt(int32_t index, std::string& out)
    {
        if (index < 0)
            return;
        const bool afterRange = !f_.prefixes[index].firstSheet.empty() && rightAfterRange(out);
        const std::size_t start = out.size();
        appendPrefix(out, index);
        if (afterRange && out[start] != '\'') {
            const std::size_t colon = start - 1;
            std::size_t part = colon;
            while (part > 0 && (detail::isWordChar(static_cast<unsigned char>(out[part - 1])) || out[part - 1] == '$'))
                --part;
            RefCoord row, column;
            if (o_.style != RefStyle::A1 ||
                !detail::parseA1Cell(std::string_view(out).substr(part, colon - part), row, column)) {
                const std::string text = out.substr(start, out.size() - start - 1);  // without the "!"
                out.resize(start);
                out += '\'';
                appendDoubled(out, text, '\'');
                out += "'!";
                return;
            }
        }
        if (index < kRememberedPrefixes) {
            printedPrefixes_ |= 1u << index;
            printedAt_[index] = {start, out.size() - start};
        }
    }

    // One row or column prints in R1C1 as "C" or "R[2]". A run of range operators is read
    // with every part alone but the last two, which make one reference: "C:C:C" is "C"
    // and "C:C". So the last part, when one row or column, prints whole ("C:C"), or the
    // text would read as "C:C" alone.
    bool isShortForm(const RefNode& r) const
    {
        return o_.style == RefStyle::R1C1 && ((r.shape == RefShape::Columns && r.firstColumn == r.lastColumn) ||
                                              (r.shape == RefShape::Rows && r.firstRow == r.lastRow));
    }

    // The user's blanks; most nodes have none.
    void appendSpaces(std::string& out, uint32_t index) const
    {
        if (index != 0)
            out += f_.spaces[index];
    }

    // Prints the tree without recursion (a file may hold a chain of any length): a
    // composite node opens, prints its children one after another, then closes.
    void print(std::string& out)
    {
        OpenNodes stack;
        if (opening(0, out))
            stack.push({0, 1, 0});
        while (!stack.empty()) {
            Open& top = stack.back();
            const Node& n = f_.nodes[top.node];
            if (top.printed == n.argCount) {
                closing(n, out);
                stack.pop();
                continue;
            }
            between(n, top.printed, out);
            const std::size_t child = top.nextChild;
            top.nextChild += f_.nodes[child].span;
            ++top.printed;
            if (opening(child, out))
                stack.push({child, child + 1, 0});
        }
    }

    // The text before a node's first child; a node without children is printed whole
    // (false returned).
    bool opening(std::size_t i, std::string& out)
    {
        const Node& n = f_.nodes[i];
        appendSpaces(out, n.spaceBefore);
        switch (n.kind) {
        case NodeKind::Number: out += numberLiteral(n.number); break;
        case NodeKind::Text: out += "\"" + doubled(f_.strings[n.index], '"') + "\""; break;
        case NodeKind::Boolean: out += n.boolean ? "TRUE" : "FALSE"; break;
        case NodeKind::Error: out += errorText(n.error); break;
        case NodeKind::Array: {
            const Array& a = *f_.arrays[n.index];
            out += '{';
            for (int32_t r = 0; r < a.rows(); ++r) {
                if (r)
                    out += ';';
                for (int32_t c = 0; c < a.columns(); ++c) {
                    if (c)
                        out += ',';
                    out += scalarLiteral(a.at(r, c));
                }
            }
            out += '}';
            break;
        }
        case NodeKind::Missing: break;
        case NodeKind::Reference: {
            const RefNode& r = f_.references[n.index];
            const bool afterRange = r.prefix < 0 && rightAfterRange(out);
            appendPrefixAt(r.prefix, out);
            const std::size_t start = out.size();
            appendReference(out, r);
            if (afterRange && isShortForm(r)) {
                // Whole, as the text it was read from: the last part of a run of ranges.
                const std::size_t shortEnd = out.size();
                out += ':';
                out.append(out, start, shortEnd - start);
                widened_ = {shortEnd, out.size()};
            }
            break;
        }
        case NodeKind::BadRef:
            appendPrefixAt(f_.references[n.index].prefix, out);
            out += "#REF!";
            break;
        case NodeKind::Name: {
            const NameNode& nm = f_.names[n.index];
            appendPrefixAt(nm.prefix, out);
            if (o_.filePrefixes)
                out += f_.filePrefixes[n.filePrefix];
            out += nm.name;
            break;
        }
        case NodeKind::Link: {
            const LinkNode& l = f_.links[n.index];
            auto part = [](const std::string& s) {
                for (char c : s)
                    if (!detail::isWordChar(static_cast<unsigned char>(c)))
                        return "'" + doubled(s, '\'') + "'";
                return s;
            };
            out += l.application + "|" + part(l.topic) + "!" + part(l.item);
            break;
        }
        case NodeKind::Structured: out += structuredText(f_.structured[n.index]); break;
        case NodeKind::Function:
            if (o_.filePrefixes)
                out += f_.filePrefixes[n.filePrefix];
            if (n.function)
                out += n.function->name;
            else
                out += f_.strings[n.index];
            out += '(';
            return true;
        case NodeKind::Unary: out += n.op == Op::Negate ? '-' : '+'; return true;
        case NodeKind::Paren: out += '('; return true;
        case NodeKind::Postfix:
        case NodeKind::Binary: return true;
        }
        appendSpaces(out, n.spaceAfter);
        return false;
    }

    // The text before child k (k > 0) of a composite node.
    void between(const Node& n, uint16_t k, std::string& out)
    {
        if (k == 0)
            return;
        if (n.kind == NodeKind::Binary) {
            if (n.op == Op::Intersect) {
                out += f_.spaces[n.spaceInside].empty() ? " " : f_.spaces[n.spaceInside];
            } else {
                if (n.op == Op::Range && widened_.end == out.size() && f_.spaces[n.spaceInside].empty()) {
                    // Not the last part after all: a part between two range operators is one column or row.
                    out.resize(widened_.shortEnd);
                }
                appendSpaces(out, n.spaceInside);
                out += opText(n.op);
            }
        } else if (n.kind == NodeKind::Function || n.kind == NodeKind::Paren) {
            out += ',';
        }
    }

    // The text after a composite node's last child.
    void closing(const Node& n, std::string& out)
    {
        switch (n.kind) {
        case NodeKind::Function:
        case NodeKind::Paren:
            appendSpaces(out, n.spaceInside);
            out += ')';
            break;
        case NodeKind::Postfix:
            appendSpaces(out, n.spaceInside);
            out += '%';
            break;
        default: break;
        }
        appendSpaces(out, n.spaceAfter);
    }

    static std::string_view opText(Op op)
    {
        switch (op) {
        case Op::Range: return ":";
        case Op::Union: return ",";
        case Op::Power: return "^";
        case Op::Multiply: return "*";
        case Op::Divide: return "/";
        case Op::Add: return "+";
        case Op::Subtract: return "-";
        case Op::Concat: return "&";
        case Op::Equal: return "=";
        case Op::NotEqual: return "<>";
        case Op::Less: return "<";
        case Op::LessEqual: return "<=";
        case Op::Greater: return ">";
        case Op::GreaterEqual: return ">=";
        default: return "";
        }
    }

    const Formula& f_;
    const PrintOptions& o_;
    // Where the formula's first prefixes were printed in this call: bit i of
    // printedPrefixes_ tells that printedAt_[i] holds where prefix i was.
    static constexpr int32_t kRememberedPrefixes = 8;
    struct Printed {
        std::size_t start, size;
    };
    uint32_t printedPrefixes_ = 0;
    std::array<Printed, kRememberedPrefixes> printedAt_;
    // The last one-row or one-column reference printed whole after a range operator.
    // Its text runs to end, its one row or column alone to shortEnd.
    struct Widened {
        std::size_t shortEnd = 0, end = std::string::npos;
    } widened_;
};

}  // namespace

std::string printFormula(const Formula& formula, const PrintOptions& options)
{
    return Printer(formula, options).run();
}

std::string quoteSheetName(std::string_view sheet)
{
    return needsQuotes(sheet) ? "'" + doubled(sheet, '\'') + "'" : std::string(sheet);
}

std::string a1CellText(int32_t row, int32_t column, bool rowAbsolute, bool columnAbsolute)
{
    return (columnAbsolute ? "$" : "") + columnLetters(column) + (rowAbsolute ? "$" : "") + std::to_string(row + 1);
}

}  // namespace xl::formula
