#include "formula/detail/operand_syntax.h"

#include <automation/text.h>

#include <cstdlib>

namespace xl::formula::detail {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Reads a quoted text starting at the quote; doubled quotes stand for one. npos when unclosed.
std::size_t readQuoted(std::string_view text, std::size_t pos, char quote, std::string& out)
{
    out.clear();
    std::size_t i = pos + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                out += quote;
                i += 2;
                continue;
            }
            return i + 1;
        }
        out += text[i++];
    }
    return std::string_view::npos;
}

bool parseColumn(std::string_view s, RefCoord& c)
{
    c.absolute = !s.empty() && s[0] == '$';
    if (c.absolute)
        s.remove_prefix(1);
    if (s.empty() || s.size() > 3)
        return false;
    int32_t v = 0;
    for (char ch : s) {
        if (!isLetter(ch))
            return false;
        v = v * 26 + (upper(ch) - 'A' + 1);
    }
    if (v > MaxColumns)
        return false;
    c.value = v - 1;
    return true;
}

bool parseRow(std::string_view s, RefCoord& r)
{
    r.absolute = !s.empty() && s[0] == '$';
    if (r.absolute)
        s.remove_prefix(1);
    if (s.empty() || s.size() > 7)
        return false;
    int32_t v = 0;
    for (char ch : s) {
        if (!isDigit(ch))
            return false;
        v = v * 10 + (ch - '0');
    }
    if (v < 1 || v > MaxRows)
        return false;
    r.value = v - 1;
    return true;
}

// One R1C1 coordinate after its letter: "" (offset 0), "5" (absolute), "[-2]" (offset).
bool parseR1C1Part(std::string_view& s, RefCoord& c, int32_t limit)
{
    if (s.empty() || (s[0] != '[' && !isDigit(s[0]))) {
        c = {0, false};
        return true;
    }
    if (s[0] == '[') {
        const auto close = s.find(']');
        if (close == std::string_view::npos || close < 2)
            return false;
        std::string_view n = s.substr(1, close - 1);
        bool neg = false;
        if (n[0] == '-' || n[0] == '+') {
            neg = n[0] == '-';
            n.remove_prefix(1);
        }
        if (n.empty() || n.size() > 7)
            return false;
        int32_t v = 0;
        for (char ch : n) {
            if (!isDigit(ch))
                return false;
            v = v * 10 + (ch - '0');
        }
        if (v >= limit)
            return false;
        c = {neg ? -v : v, false};
        s.remove_prefix(close + 1);
        return true;
    }
    std::size_t i = 0;
    int32_t v = 0;
    while (i < s.size() && isDigit(s[i]) && i < 8)
        v = v * 10 + (s[i++] - '0');
    if (v < 1 || v > limit)
        return false;
    c = {v - 1, true};
    s.remove_prefix(i);
    return true;
}

// R1C1 part: which coordinates it has (1 row, 2 column, 3 both).
int parseR1C1(std::string_view s, RefCoord& row, RefCoord& column)
{
    int has = 0;
    if (!s.empty() && upper(s[0]) == 'R') {
        s.remove_prefix(1);
        if (!parseR1C1Part(s, row, MaxRows))
            return 0;
        has |= 1;
    }
    if (!s.empty() && upper(s[0]) == 'C') {
        s.remove_prefix(1);
        if (!parseR1C1Part(s, column, MaxColumns))
            return 0;
        has |= 2;
    }
    return s.empty() ? has : 0;
}

bool tryReference(std::string_view body, RefStyle style, OperandSyntax& r)
{
    const auto colon = body.find(':');
    std::string_view a = body.substr(0, colon);
    std::string_view b = colon == std::string_view::npos ? std::string_view() : body.substr(colon + 1);
    if (colon != std::string_view::npos && b.find(':') != std::string_view::npos)
        return false;
    if (style == RefStyle::A1) {
        if (colon == std::string_view::npos) {
            if (!parseA1Cell(a, r.firstRow, r.firstColumn))
                return false;
            r.shape = RefShape::Cell;
            r.lastRow = r.firstRow;
            r.lastColumn = r.firstColumn;
            return true;
        }
        if (parseA1Cell(a, r.firstRow, r.firstColumn) && parseA1Cell(b, r.lastRow, r.lastColumn)) {
            r.shape = RefShape::Area;
            return true;
        }
        if (parseColumn(a, r.firstColumn) && parseColumn(b, r.lastColumn)) {
            r.shape = RefShape::Columns;
            r.firstRow = r.lastRow = RefCoord{};
            return true;
        }
        if (parseRow(a, r.firstRow) && parseRow(b, r.lastRow)) {
            r.shape = RefShape::Rows;
            r.firstColumn = r.lastColumn = RefCoord{};
            return true;
        }
        return false;
    }
    const int ha = parseR1C1(a, r.firstRow, r.firstColumn);
    if (ha == 0)
        return false;
    if (colon == std::string_view::npos) {
        r.lastRow = r.firstRow;
        r.lastColumn = r.firstColumn;
        r.shape = ha == 3 ? RefShape::Cell : ha == 1 ? RefShape::Rows : RefShape::Columns;
        return true;
    }
    const int hb = parseR1C1(b, r.lastRow, r.lastColumn);
    if (hb != ha)
        return false;
    r.shape = ha == 3 ? RefShape::Area : ha == 1 ? RefShape::Rows : RefShape::Columns;
    return true;
}

SheetPrefix parsePrefix(std::string_view raw)
{
    SheetPrefix p;
    std::string_view sheets = raw;
    const auto open = raw.find('[');
    const auto close = open == std::string_view::npos ? std::string_view::npos : raw.find(']', open);
    if (open != std::string_view::npos && close != std::string_view::npos) {
        std::string_view folder = raw.substr(0, open);
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
            folder.remove_suffix(1);  // the root stays "/"
        p.book.folder = std::string(folder);
        const std::string_view file = raw.substr(open + 1, close - open - 1);
        bool digits = !file.empty() && file.size() < 8;
        for (char c : file)
            digits = digits && isDigit(c);
        if (digits && folder.empty())
            p.book.index = std::atoi(std::string(file).c_str());
        else
            p.book.file = std::string(file);
        sheets = raw.substr(close + 1);
    } else if (raw.find('/') != std::string_view::npos || endsWithBookExtension(raw)) {
        // "Book.xlsx!Name", "'/folder/Book.xlsx'!Name": a book-level name
        const auto slash = raw.rfind('/');
        if (slash != std::string_view::npos) {
            p.book.folder = std::string(raw.substr(0, std::max<std::size_t>(slash, 1)));  // the root stays "/"
            p.book.file = std::string(raw.substr(slash + 1));
        } else {
            p.book.file = std::string(raw);
        }
        return p;
    }
    const auto colon = sheets.find(':');
    if (colon != std::string_view::npos) {
        p.firstSheet = std::string(sheets.substr(0, colon));
        p.lastSheet = std::string(sheets.substr(colon + 1));
    } else {
        p.firstSheet = std::string(sheets);
    }
    return p;
}

// "Sheet1:Sheet3" names two sheets; "Sheet1:", ":Sheet3" and "A:B:C" name none (no
// sheet name holds a ":"); nor does "''". A book's own names need no sheet. No sheet name
// holds a bracket either: "[0]S[0]x" would print as "'S[0]x'", which reads as a book "0".
bool sheetsAreWellFormed(const SheetPrefix& p, std::string_view raw)
{
    // A book's file name holds no "/": the folder stands before its "[" ("/[/x]" is no book).
    if (p.book.file.find('/') != std::string::npos)
        return false;
    if (p.firstSheet.empty() && p.lastSheet.empty())
        return !p.book.empty() || raw.find('[') != std::string_view::npos;  // "[0]!Name": this book
    if (raw.back() == ':' || p.firstSheet.find_first_of("[]") != std::string::npos ||
        p.lastSheet.find_first_of("[]") != std::string::npos)
        return false;
    return p.lastSheet.empty() || (!p.firstSheet.empty() && p.lastSheet.find(':') == std::string::npos);
}

bool isNameStart(unsigned char c) { return isLetter(static_cast<char>(c)) || c == '_' || c == '\\' || c >= 0x80; }

// One bracketed item "[...]" at pos; "'" makes the next character literal.
std::size_t readBracketItem(std::string_view text, std::size_t pos, std::string& out)
{
    out.clear();
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] == '\'' && i + 1 < text.size()) {
            out += text[++i];
        } else if (text[i] == ']') {
            return i + 1;
        } else if (text[i] == '[') {
            return std::string_view::npos;
        } else {
            out += text[i];
        }
    }
    return std::string_view::npos;
}

uint8_t tablePartOf(std::string_view item)
{
    if (automation::equalsNoCase(item, "#All"))
        return tablepart::All;
    if (automation::equalsNoCase(item, "#Data"))
        return tablepart::Data;
    if (automation::equalsNoCase(item, "#Headers"))
        return tablepart::Headers;
    if (automation::equalsNoCase(item, "#Totals"))
        return tablepart::Totals;
    if (automation::equalsNoCase(item, "#This Row"))
        return tablepart::ThisRow;
    return 0;
}

std::size_t skipBlanks(std::string_view text, std::size_t i)
{
    while (i < text.size() && text[i] == ' ')
        ++i;
    return i;
}

// A "[" at an operand's start opens a table reference unless it is a book ("[Book.xlsx]Sheet1!", "[1]!Name").
bool opensTableReference(std::string_view text, std::size_t pos)
{
    if (pos + 1 < text.size() && (text[pos + 1] == '[' || text[pos + 1] == '#' || text[pos + 1] == '@' || text[pos + 1] == ']'))
        return true;
    std::string item;
    const std::size_t e = readBracketItem(text, pos, item);
    if (e == std::string_view::npos)
        return false;
    if (e >= text.size())
        return true;
    const auto c = static_cast<unsigned char>(text[e]);
    return !(isWordChar(c) || c == '!' || c == '\'' || c == '$');
}

}  // namespace

bool endsWithBookExtension(std::string_view s)
{
    const auto dot = s.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string ext = automation::toLower(s.substr(dot + 1));
    return ext == "xls" || ext == "xlsx" || ext == "xlsm" || ext == "xlsb" || ext == "xla" || ext == "xlam" ||
           ext == "xlt" || ext == "xltx" || ext == "xltm" || ext == "csv";
}

std::size_t scanStructured(std::string_view text, std::size_t pos, StructuredNode& s)
{
    std::size_t i = pos + 1;
    if (i >= text.size())
        return std::string_view::npos;
    if (text[i] == ']')
        return i + 1;
    std::string item;
    if (text[i] == '@') {  // "[@Column]", "[@[Column 1]]", "[@]": this row
        s.parts |= tablepart::ThisRow;
        ++i;
        if (i < text.size() && text[i] == ']')
            return i + 1;
        if (i < text.size() && text[i] == '[') {
            i = readBracketItem(text, i, s.firstColumn);
            return (i < text.size() && text[i] == ']') ? i + 1 : std::string_view::npos;
        }
        const std::size_t e = readBracketItem(text, i - 1, s.firstColumn);
        return e;
    }
    if (text[i] != '[') {  // "[Column]" or "[#All]"
        const std::size_t e = readBracketItem(text, pos, item);
        if (e == std::string_view::npos)
            return e;
        if (text[i] != '#')  // "['#All]" is a column of that name
            s.firstColumn = item;
        else if (const uint8_t part = tablePartOf(item))
            s.parts |= part;
        else
            return std::string_view::npos;
        return e;
    }
    for (;;) {  // "[[#This Row],[A]:[B]]"
        i = skipBlanks(text, i);
        if (i >= text.size() || text[i] != '[')
            return std::string_view::npos;
        const bool special = i + 1 < text.size() && text[i + 1] == '#';
        i = readBracketItem(text, i, item);
        if (i == std::string_view::npos)
            return i;
        if (special) {
            const uint8_t part = tablePartOf(item);
            if (!part)
                return std::string_view::npos;
            s.parts |= part;
        } else {
            if (!s.firstColumn.empty())
                return std::string_view::npos;
            s.firstColumn = item;
            const std::size_t colon = skipBlanks(text, i);
            if (colon < text.size() && text[colon] == ':') {
                i = skipBlanks(text, colon + 1);
                if (i >= text.size() || text[i] != '[')
                    return std::string_view::npos;
                i = readBracketItem(text, i, s.lastColumn);
                if (i == std::string_view::npos)
                    return i;
            }
        }
        i = skipBlanks(text, i);
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        if (i < text.size() && text[i] == ']')
            return i + 1;
        return std::string_view::npos;
    }
}

bool isWordChar(unsigned char c)
{
    return isLetter(static_cast<char>(c)) || isDigit(static_cast<char>(c)) || c == '_' || c == '.' || c == '\\' ||
           c == '?' || c >= 0x80;
}

bool parseA1Cell(std::string_view s, RefCoord& row, RefCoord& column)
{
    std::size_t i = 0;
    if (i < s.size() && s[i] == '$')
        ++i;
    while (i < s.size() && isLetter(s[i]))
        ++i;
    return parseColumn(s.substr(0, i), column) && parseRow(s.substr(i), row);
}

OperandSyntax scanOperand(std::string_view text, std::size_t pos, RefStyle style)
{
    OperandSyntax r;
    const std::size_t n = text.size();
    std::size_t p = pos;
    std::string quoted;

    if (text[p] == '[' && opensTableReference(text, p)) {
        const std::size_t e = scanStructured(text, p, r.structured);
        r.kind = e == std::string_view::npos ? TokenKind::Invalid : TokenKind::Structured;
        r.end = e == std::string_view::npos ? n : e;
        return r;
    }

    // The prefix: "'...'!" or an unquoted run ending in "!".
    std::optional<std::string> prefix;
    bool link = false;
    if (text[p] == '\'') {
        const std::size_t e = readQuoted(text, p, '\'', quoted);
        if (e == std::string_view::npos || e >= n || text[e] != '!') {
            r.end = e == std::string_view::npos ? n : e;
            return r;
        }
        prefix = quoted;
        p = e + 1;
    } else {
        std::size_t e = p;
        std::string run;
        int colons = 0;
        while (e < n) {
            const auto c = static_cast<unsigned char>(text[e]);
            // A prefix holds one ":" at most ("Sheet1:Sheet3!"): a run with more is no prefix,
            // and is not read on (a chain "A1:A2:A3..." would be read once per operand).
            if (c == ':' && !link && ++colons > 1)
                break;
            if (c == '[') {
                const auto close = text.find(']', e);
                if (close == std::string_view::npos)
                    break;
                run.append(text.substr(e, close - e + 1));
                e = close + 1;
            } else if (c == '|') {
                link = true;
                run += '|';
                ++e;
                if (e < n && text[e] == '\'') {
                    const std::size_t q = readQuoted(text, e, '\'', quoted);
                    if (q == std::string_view::npos)
                        break;
                    run += quoted;
                    e = q;
                    break;
                }
            } else if (isWordChar(c) || c == '$' || c == ':' || (link && c != '!' && c != ' ' && c > ' ')) {
                run += static_cast<char>(c);
                ++e;
            } else {
                break;
            }
        }
        // "A1:Sheet2!B2" is a range to a reference on another sheet, not a sheet range:
        // an unquoted sheet name never reads as a reference.
        RefCoord row, column;
        const auto colon = run.find(':');
        const bool rangeFromCell = colon != std::string::npos && !link && style == RefStyle::A1 &&
                                   parseA1Cell(std::string_view(run).substr(0, colon), row, column);
        if (e < n && text[e] == '!' && !run.empty() && !rangeFromCell) {
            prefix = run;
            p = e + 1;
        } else {
            link = false;
        }
    }

    if (link && prefix) {
        const auto bar = prefix->find('|');
        r.link.application = prefix->substr(0, bar);
        r.link.topic = prefix->substr(bar + 1);
        // An application name holding a bracket would print as a book's span ("A[x|'y]|b'!c"),
        // which reads back as something else: no program is named so.
        if (r.link.application.find_first_of("[]") != std::string::npos) {
            r.kind = TokenKind::Invalid;
            r.end = n;
            return r;
        }
        std::size_t e = p;
        if (e < n && text[e] == '\'') {
            e = readQuoted(text, e, '\'', quoted);
            if (e == std::string_view::npos) {
                r.end = n;
                return r;
            }
            r.link.item = quoted;
        } else {
            while (e < n && std::string_view(" \n\r\t,);+-*/^&=<>%").find(text[e]) == std::string_view::npos)
                ++e;
            r.link.item = std::string(text.substr(p, e - p));
        }
        r.kind = TokenKind::Link;
        r.end = e;
        return r;
    }

    if (prefix) {
        r.hasPrefix = true;
        r.prefix = parsePrefix(*prefix);
        if (!sheetsAreWellFormed(r.prefix, *prefix)) {
            r.kind = TokenKind::Invalid;
            r.end = n;
            return r;
        }
        if (n - p >= 5 && automation::equalsNoCase(text.substr(p, 5), "#REF!")) {
            r.kind = TokenKind::Reference;
            r.badRef = true;
            r.end = p + 5;
            return r;
        }
    }

    // The body: a reference, a name or a function name.
    std::size_t e = p;
    // A reference holds one ":" at most: the body stops before a second one (the run
    // before it is then no reference as a whole, as before, and is cut at its first ":").
    bool cut = false;
    int colons = 0;
    // Whether text[p, checked) holds only the characters of R1C1 offsets, kept up as e moves.
    bool r1c1Chars = true;
    std::size_t checked = p;
    while (e < n) {
        const auto c = static_cast<unsigned char>(text[e]);
        for (; checked < e && r1c1Chars; ++checked)
            r1c1Chars = std::string_view("RrCc0123456789[]-+:$").find(text[checked]) != std::string_view::npos;
        // R1C1 offsets "R[-1]C[2]"; any other "[" after a name opens a table reference.
        const bool r1c1Part = style == RefStyle::R1C1 && r1c1Chars;
        if (c == ':' && ++colons > 1) {
            cut = true;
            break;
        }
        if (c == '[' && r1c1Part) {
            const auto close = text.find(']', e);
            if (close == std::string_view::npos)
                break;
            e = close + 1;
        } else if (isWordChar(c) || c == '$' || c == ':') {
            ++e;
        } else {
            break;
        }
    }
    std::string_view body = text.substr(p, e - p);
    if (body.empty()) {
        r.end = e;
        return r;
    }
    if (e < n && text[e] == '[' && !r.hasPrefix && isNameStart(static_cast<unsigned char>(body[0])) &&
        body.find_first_of(":$") == std::string_view::npos) {
        r.structured.table = std::string(body);
        const std::size_t end = scanStructured(text, e, r.structured);
        r.kind = end == std::string_view::npos ? TokenKind::Invalid : TokenKind::Structured;
        r.end = end == std::string_view::npos ? n : end;
        return r;
    }
    const auto colon = body.find(':');
    // "LOG10(" is a function even though LOG10 is also a cell.
    const bool call = e < n && text[e] == '(' && colon == std::string_view::npos;
    if (!call && !cut && tryReference(body, style, r)) {
        r.kind = TokenKind::Reference;
        r.end = e;
        return r;
    }
    if (colon != std::string_view::npos) {
        // "A1:INDEX(...)", "Name1:Name2": the part before ":" alone; ":" is then an operator.
        body = body.substr(0, colon);
        e = p + colon;
        if (body.empty()) {
            r.end = e;
            return r;
        }
        if (tryReference(body, style, r)) {
            r.kind = TokenKind::Reference;
            r.end = e;
            return r;
        }
    }
    // A name holds no "$", nor the brackets of R1C1 offsets ("R[" of "R[:C[0]" is no name).
    if (!isNameStart(static_cast<unsigned char>(body[0])) || body.find_first_of("$[]") != std::string_view::npos) {
        r.end = e;
        return r;
    }
    r.name = std::string(body);
    r.end = e;
    if (e < n && text[e] == '(') {
        r.kind = TokenKind::Function;
        r.end = e + 1;
    } else if (!r.hasPrefix && (automation::equalsNoCase(body, "TRUE") || automation::equalsNoCase(body, "FALSE"))) {
        r.kind = TokenKind::Boolean;
    } else {
        r.kind = TokenKind::Name;
    }
    return r;
}

}  // namespace xl::formula::detail
