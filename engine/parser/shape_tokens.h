#pragma once
// Formulas shared down a column, cut and classified once. The host compiles the cells
// of a shared formula to one formula (its shape); their texts differ only in their
// relative references. The tokens of a shape are kept with the positions of the
// references that move from cell to cell, and every other cell of the shape gets them
// with those references moved along, without its text being printed or cut again.
//
// Only the kinds the text tells are kept: the caller asks the host for the others
// (defined names, words evaluated where the formula stands) per cell, as for any text.
// A shape is kept once a second cell of it is met; its tokens are moved only when a
// trial print of the formula in another cell shows that every token that changes is a
// plain A1 reference and moving it gives what the host prints. Anything else (an
// intersection, a reference turned around by the move) is cut from its text as before.

#include "engine/parser/formula_tokens.h"

#include <xl/formula_shape.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace klv {

class ShapeTokens {
public:
    // One part of an A1 address: a column, a row or both; -1 for a part left out.
    struct A1Part {
        int32_t row = -1, column = -1;  // 0-based
        bool rowAbsolute = false, columnAbsolute = false;
    };
    // A reference token that moves: its address and the blanks written around it.
    struct Moving {
        int32_t pos = 0;
        A1Part parts[2];
        int32_t count = 1;
        std::string before, after;
    };

    // The tokens of the shape's cell with the kinds its text tells; hostKinds: the
    // positions left to the host, in order. False when the caller cuts the cell's text
    // itself (a shape met for the first time, or one that cannot be moved there).
    bool tokensAt(const xl::FormulaShape& shape, FormulaTokens& tokens, std::vector<int32_t>& hostKinds);

    // A plain A1 address (see isA1Address) read into its parts; false for any other text.
    static bool readA1(std::string_view address, A1Part parts[2], int32_t& count);
    // The address moved by rows and columns as the host prints it in the other cell;
    // false when the move would turn it around (its first row or column past its last).
    static bool moveA1(const A1Part parts[2], int32_t count, int32_t rows, int32_t columns, std::string& text);
    // The same, moved in its parts.
    static bool moveParts(const A1Part parts[2], int32_t count, int32_t rows, int32_t columns, A1Part moved[2]);
    static void writeA1(const A1Part parts[2], int32_t count, std::string& text);

    // A shape whose formula names only cells of the item's own book, plainly (no name,
    // no special function, no other book, no word the host decides), read as the steps a
    // walk of its tokens takes: its references and the literals that flag the item, in
    // order. Its cells are then read without tokens at all.
    struct Step {
        enum class Kind { Cells, Constant, String, Error } kind = Kind::Cells;
        std::string text;           // a constant's or error's text; for cells, the sheet written before them
        bool sheetWritten = false;  // else the cells are on the item's own sheet
        int32_t moving = -1;        // a moving reference: its place in the moved parts
        A1Part parts[2];            // a reference that does not move
        int32_t count = 0;
    };
    struct Moved {
        A1Part parts[2];
    };
    // The steps of the shape's cell, with moved[i] the parts of the i-th moving reference
    // as they stand there; null where its tokens are to be read instead (a shape without
    // steps, one not kept yet, or one that cannot be moved there).
    const std::vector<Step>* stepsAt(const xl::FormulaShape& shape, std::vector<Moved>& moved);

private:
    struct Kept {
        FormulaTokens tokens;
        std::vector<int32_t> hostKinds;
        std::vector<Moving> moving;
        bool movable = false;
        std::optional<std::vector<Step>> steps;  // none when the formula is more than plain references
    };
    struct Slot {
        xl::FormulaShape first;  // the first cell met; keeps the compiled formula alive
        std::unique_ptr<Kept> kept;
    };
    static std::unique_ptr<Kept> keep(const xl::FormulaShape& first);
    static std::optional<std::vector<Step>> stepsOf(const Kept& kept);

    // Direct-mapped by identity: the cells of a column are met one after another.
    std::array<Slot, 64> slots_;
};

}  // namespace klv
