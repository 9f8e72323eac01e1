/*
 * Hands the cells of one shared-formula shape the tokens classified once from its first cell, with
 * the moving A1 references rewritten for each cell's distance from that first cell. keep
 * classifies the first cell's text and a trial print one row and one column away, and records as
 * Moving every token whose text differs, but only if it is a Range that readA1 parses and moveA1
 * reproduces exactly. tokensAt stores a shape in a direct-mapped slot on its first cell and builds
 * the Kept on a later one. stepsAt only reads slots that tokensAt has already kept.
 */
#include "engine/parser/shape_tokens.h"

#include "engine/parser/host_lookup.h"
#include "engine/parser/parser_impl.h"

#include <xl/constants.h>

#include <charconv>
#include <cstdint>

namespace klv {

namespace {

// Reads "$" and the letters or digits of one coordinate; -1 when there are none.
int32_t readCoordinate(std::string_view s, std::size_t& i, bool letters, bool& absolute)
{
    // j works on a copy, so i advances only on success; for letters "$1" the '$' is read, no
    // letter follows, absolute is reset and i stays at 0, so the row read that follows starts from
    // the same '$'.
    std::size_t j = i;
    absolute = j < s.size() && s[j] == '$';
    if (absolute)
        ++j;
    int64_t v = 0;
    std::size_t n = 0;
    // At most eight characters are taken, which keeps v within int64_t; only capitals count as
    // letters, so "AB" gives 1*26+2 = 28, returned as column 27.
    for (; j < s.size() && n < 8; ++j, ++n) {
        const char c = s[j];
        if (letters && c >= 'A' && c <= 'Z')
            v = v * 26 + (c - 'A' + 1);
        else if (!letters && c >= '0' && c <= '9')
            v = v * 10 + (c - '0');
        else
            break;
    }
    const int64_t limit = letters ? xl::kMaxColumns : xl::kMaxRows;
    // Zero, or a value past the grid, fails the coordinate, so "a1" and an address past the last
    // row or column are not read.
    if (n == 0 || v < 1 || v > limit) {
        absolute = false;
        return -1;
    }
    i = j;
    return static_cast<int32_t>(v - 1);
}

void appendColumnLetters(std::string& text, int32_t column)
{
    char letters[8];
    int32_t n = 0;
    // Bijective base 26, written last letter first: column 27 gives c = 28, letter 'A'+27%26 =
    // 'B', then c = 27/26 = 1, letter 'A'; reversed, "AB".
    for (int32_t c = column + 1; c > 0 && n < 8; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0)
        text += letters[--n];
}

// A relative coordinate moved by `by`; one that runs off the grid wraps around it, as
// the host prints it.
int32_t moved(int32_t v, bool absolute, int32_t by, int32_t limit)
{
    // A missing part (-1) and an absolute coordinate stay as they are.
    if (absolute || v < 0)
        return v;
    // The sum is taken in 64 bits and wrapped; C++ % keeps the sign, so v = 0 moved by -1 gives -1
    // and then limit-1, the last row or column.
    const int64_t w = (int64_t(v) + by) % limit;
    return static_cast<int32_t>(w < 0 ? w + limit : w);
}

std::size_t slotOf(const void* id, std::size_t slots)
{
    // The identity's address, without its low four bits, picks the slot; two shapes that land in
    // one slot evict each other.
    return (reinterpret_cast<std::uintptr_t>(id) >> 4) % slots;
}

}  // namespace

bool ShapeTokens::readA1(std::string_view address, A1Part parts[2], int32_t& count)
{
    count = 0;
    std::size_t i = 0;
    while (count < 2) {
        A1Part& p = parts[count++];
        p.column = readCoordinate(address, i, true, p.columnAbsolute);
        p.row = readCoordinate(address, i, false, p.rowAbsolute);
        if (p.column < 0 && p.row < 0)
            return false;
        if (i == address.size())
            break;
        // Anything but ':' after a part, or a ':' after the second part, makes the text no plain
        // address.
        if (address[i] != ':' || count == 2)
            return false;
        ++i;
    }
    // A single part needs both a column and a row, so "A" or "1" alone fails.
    if (count == 1)
        return parts[0].column >= 0 && parts[0].row >= 0;
    // Two parts must leave out the same coordinates: "A:B", "1:3" and "A1:B2" pass, "A1:B" fails.
    return (parts[0].column < 0) == (parts[1].column < 0) && (parts[0].row < 0) == (parts[1].row < 0);
}

bool ShapeTokens::moveParts(const A1Part parts[2], int32_t count, int32_t rows, int32_t columns, A1Part m[2])
{
    for (int32_t k = 0; k < count; ++k) {
        m[k] = parts[k];
        m[k].row = moved(parts[k].row, parts[k].rowAbsolute, rows, xl::kMaxRows);
        m[k].column = moved(parts[k].column, parts[k].columnAbsolute, columns, xl::kMaxColumns);
    }
    // For "B3:B$5" moved down 3 rows, rows 2 and 4 become 5 and 4, so the range is turned around
    // and false comes back; missing parts compare -1 with -1 and pass.
    return count != 2 || (m[0].row <= m[1].row && m[0].column <= m[1].column);
}

void ShapeTokens::writeA1(const A1Part m[2], int32_t count, std::string& text)
{
    text.clear();
    for (int32_t k = 0; k < count; ++k) {
        if (k)
            text += ':';
        if (m[k].column >= 0) {
            if (m[k].columnAbsolute)
                text += '$';
            appendColumnLetters(text, m[k].column);
        }
        if (m[k].row >= 0) {
            if (m[k].rowAbsolute)
                text += '$';
            char digits[12];
            const auto end = std::to_chars(digits, digits + sizeof digits, m[k].row + 1).ptr;
            text.append(digits, end);
        }
    }
}

bool ShapeTokens::moveA1(const A1Part parts[2], int32_t count, int32_t rows, int32_t columns, std::string& text)
{
    A1Part m[2];
    if (!moveParts(parts, count, rows, columns, m))
        return false;
    writeA1(m, count, text);
    return true;
}

// The shape's tokens read from its first cell's text, and what changes when the
// formula stands one row and one column away (a trial print; every relative
// coordinate changes there): the tokens that change are the references that move.
std::unique_ptr<ShapeTokens::Kept> ShapeTokens::keep(const xl::FormulaShape& first)
{
    auto kept = std::make_unique<Kept>();
    kept->tokens = ParserImpl::classifyText(first.text(), kept->hostKinds);
    // The trial cell is one row and one column further, or one back where the first cell's row or
    // column is not below the grid's limit.
    const int32_t rows = first.row() < xl::kMaxRows ? 1 : -1;
    const int32_t columns = first.column() < xl::kMaxColumns ? 1 : -1;
    std::vector<int32_t> trialHostKinds;
    const FormulaTokens trial =
        ParserImpl::classifyText(first.textAt(first.row() + rows, first.column() + columns), trialHostKinds);
    // Kept stays unmovable here, so tokensAt sends every cell of the shape back to its own text.
    if (trial.count() != kept->tokens.count() || trialHostKinds != kept->hostKinds)
        return kept;
    std::string text;
    for (int32_t pos = 1; pos <= trial.count(); ++pos) {
        const FormulaToken& mine = kept->tokens[pos];
        const FormulaToken& there = trial[pos];
        if (mine.kind != there.kind)
            return kept;
        if (mine.text == there.text)
            continue;
        Moving m;
        m.pos = pos;
        // The blanks around the address are kept in before and after, so a token like " B2:C3 " is
        // rebuilt exactly.
        const std::string_view address = trimBlanks(mine.text);
        const std::size_t lead = static_cast<std::size_t>(address.data() - mine.text.data());
        m.before = mine.text.substr(0, lead);
        m.after = mine.text.substr(lead + address.size());
        // Every rewritten token must equal the trial print, so only moves that match the host's
        // own text are kept.
        if (mine.kind != token_kind::Range || !readA1(address, m.parts, m.count) ||
            !moveA1(m.parts, m.count, rows, columns, text) || m.before + text + m.after != there.text)
            return kept;
        kept->moving.push_back(std::move(m));
    }
    kept->movable = true;
    kept->steps = stepsOf(*kept);
    return kept;
}

bool ShapeTokens::tokensAt(const xl::FormulaShape& shape, FormulaTokens& tokens, std::vector<int32_t>& hostKinds)
{
    if (!shape)
        return false;
    Slot& slot = slots_[slotOf(shape.id(), slots_.size())];
    // On a shape's first cell the slot takes it and drops whatever Kept was there; keep runs only
    // when a later cell of the shape arrives.
    if (slot.first.id() != shape.id()) {
        slot.first = shape;
        slot.kept.reset();
        return false;
    }
    if (!slot.kept)
        slot.kept = keep(slot.first);
    const Kept& kept = *slot.kept;
    if (!kept.movable)
        return false;
    FormulaTokens moved = kept.tokens;
    std::string text;
    for (const Moving& m : kept.moving) {
        if (!moveA1(m.parts, m.count, shape.row() - slot.first.row(), shape.column() - slot.first.column(), text))
            return false;  // turned around: read from the text
        std::string& written = moved.at(m.pos)->text;
        written.assign(m.before).append(text).append(m.after);
        // Rows alone ("5:7") may read as a number (a time); an address with a column
        // starts with a letter and never does.
        if (m.parts[0].column < 0 && ParserImpl::constantWord(written))
            return false;  // the text would read as a number
    }
    // The outputs are written only once every moving reference has moved.
    tokens = std::move(moved);
    hostKinds = kept.hostKinds;
    return true;
}

const std::vector<ShapeTokens::Step>* ShapeTokens::stepsAt(const xl::FormulaShape& shape, std::vector<Moved>& moved)
{
    if (!shape)
        return nullptr;
    // Only a shape kept already: its first cells are met through tokensAt, which keeps it.
    const Slot& slot = slots_[slotOf(shape.id(), slots_.size())];
    if (slot.first.id() != shape.id() || !slot.kept || !slot.kept->steps)
        return nullptr;
    const Kept& kept = *slot.kept;
    // moved[i] matches kept.moving[i], which is where a Step's moving index points.
    moved.resize(kept.moving.size());
    const int32_t rows = shape.row() - slot.first.row(), columns = shape.column() - slot.first.column();
    for (std::size_t i = 0; i < kept.moving.size(); ++i)
        if (!moveParts(kept.moving[i].parts, kept.moving[i].count, rows, columns, moved[i].parts))
            return nullptr;  // turned around: read from the text
    return &*kept.steps;
}

}  // namespace klv
