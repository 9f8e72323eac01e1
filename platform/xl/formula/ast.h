#pragma once
// A compiled formula: a flat tree of nodes in prefix order. References are stored
// independently of the cell that holds the formula (absolute coordinates as indexes,
// relative ones as offsets from that cell, the R1C1 view), so one Formula serves
// every cell with the same R1C1 text, and copying a formula does not change it.

#include "formula/reference.h"
#include "formula/value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xl::formula {

struct FunctionInfo;

enum class NodeKind : uint8_t {
    Number,     // number
    Text,       // "text" (text: strings index)
    Boolean,    // TRUE / FALSE
    Error,      // #DIV/0! ... (error)
    Array,      // {1,2;3,4} (index: arrays)
    Missing,    // an argument left empty
    Reference,  // A1, $A:$A, Sheet1!R1C1:R2C2 (index: references)
    BadRef,     // #REF! in place of a reference, possibly with a sheet ("Sheet1!#REF!") (index: references)
    Name,       // a defined name, possibly qualified (index: names)
    Link,       // App|Doc!Item (index: links)
    Function,   // NAME(args...) (function: the registered one or null; index: strings, the name as written)
    Unary,      // -x, +x (op)
    Postfix,    // x% (op)
    Binary,     // x op y (op), including the reference operators
    Paren,      // (x), and (x,y) for a union
    Structured, // Table1[[#Data],[A]:[B]] (index: structured)
};

enum class Op : uint8_t {
    None,
    Range,      // :
    Intersect,  // space
    Union,      // , (inside parentheses)
    Negate,     // unary -
    Plus,       // unary +
    Percent,    // %
    Power,      // ^
    Multiply,
    Divide,
    Add,
    Subtract,
    Concat,     // &
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
};

// One coordinate of a reference: absolute ($) holds the 0-based row or column,
// relative holds the offset from the formula's cell.
struct RefCoord {
    int32_t value = 0;
    bool absolute = false;
    bool operator==(const RefCoord&) const = default;
};

// The row or column a coordinate stands for in the formula's cell. A relative one
// that runs off the grid wraps around it, as the program's relative references in
// names do ("the cell above" written from row 1 is row 1,048,576). limit: MaxRows or
// MaxColumns. (A copy that runs off the grid instead turns the reference into #REF!.)
inline int32_t coordinateAt(const RefCoord& c, int32_t origin, int32_t limit)
{
    if (c.absolute)
        return c.value;
    const int32_t v = origin + c.value;
    if (v >= 0 && v < limit)
        return v;  // on the grid: no division
    const int32_t w = v % limit;
    return w < 0 ? w + limit : w;
}

enum class RefShape : uint8_t { Cell, Area, Columns, Rows };

// The "Book!Sheet1:Sheet3!" part of a reference or name.
struct SheetPrefix {
    BookSpec book;           // empty: the formula's own book
    std::string firstSheet;  // empty: no sheet (a book-level name, or no prefix)
    std::string lastSheet;   // empty unless a sheet range
    bool empty() const { return book.empty() && firstSheet.empty(); }
    bool operator==(const SheetPrefix&) const = default;
};

struct RefNode {
    int32_t prefix = -1;  // index into Formula::prefixes; -1: the formula's own sheet
    RefShape shape = RefShape::Cell;
    RefCoord firstRow, firstColumn, lastRow, lastColumn;  // rows unused for Columns, columns for Rows
    bool operator==(const RefNode&) const = default;
};

struct NameNode {
    int32_t prefix = -1;
    std::string name;  // as written
};

// A link to another application's item: App|Doc!Item ("Doc" may be quoted).
struct LinkNode {
    std::string application;
    std::string topic;
    std::string item;
};

// The parts of a table a structured reference names (bits; none means #Data).
namespace tablepart {
inline constexpr uint8_t All = 1;
inline constexpr uint8_t Data = 2;
inline constexpr uint8_t Headers = 4;
inline constexpr uint8_t Totals = 8;
inline constexpr uint8_t ThisRow = 16;
}  // namespace tablepart

struct StructuredNode {
    std::string table;        // empty: the table that holds the formula's cell
    uint8_t parts = 0;        // tablepart bits
    std::string firstColumn;  // empty: every column
    std::string lastColumn;   // empty: just firstColumn
};

struct Node {
    NodeKind kind = NodeKind::Number;
    Op op = Op::None;
    uint16_t argCount = 0;  // children: functions' arguments, 1 for Unary/Postfix/Paren (n for a union list), 2 for Binary
    uint32_t span = 1;      // nodes in this subtree, itself included: the next sibling is at index + span
    uint32_t spaceBefore = 0;  // index into Formula::spaces of the user's blanks before the node's text; 0: none
    uint32_t spaceInside = 0;  // blanks before a closing parenthesis or a binary operator (an intersection: the blank run itself)
    uint32_t spaceAfter = 0;   // blanks after the node's text, before a "," or ")" or the end
    // A function or name read from a file with its prefixes ("_xlfn.", "_xlpm."): index
    // into Formula::filePrefixes of the prefixes as written; 0: none.
    uint32_t filePrefix = 0;
    union {
        double number;
        bool boolean;
        ErrorValue error;
        uint32_t index;
    };
    const FunctionInfo* function = nullptr;

    Node() : number(0) {}
};

class Formula {
public:
    std::vector<Node> nodes;
    std::vector<std::string> strings;            // texts and function names
    std::vector<std::shared_ptr<const Array>> arrays;
    std::vector<RefNode> references;
    std::vector<SheetPrefix> prefixes;
    std::vector<NameNode> names;
    std::vector<LinkNode> links;
    std::vector<StructuredNode> structured;
    std::vector<std::string> spaces{std::string()};  // spaces[0] is no blank
    std::vector<std::string> filePrefixes{std::string()};  // filePrefixes[0] is none
    // Read with ParseOptions::filePrefixes: its functions and names carry the prefixes
    // the file gave them, which a save writes back as they were.
    bool prefixesAsRead = false;

    // A function flagged volatile or dynamic is called (NOW, RAND, OFFSET, INDIRECT...).
    bool isVolatile() const { return volatile_; }
    // A reference that only evaluation can tell (OFFSET, INDIRECT, or a range operator
    // whose operand is computed) is possible.
    bool hasDynamicReferences() const { return dynamic_; }
    // The formula is one plain constant, reference or name with nothing else.
    bool isSingleOperand() const { return nodes.size() == 1 || (nodes.size() >= 1 && nodes[0].span == 1); }

    // A function whose result depends on which rows are hidden is called (SUBTOTAL).
    bool readsHiddenRows() const { return hiddenRows_; }

    // Set by the parser.
    void setFlags(bool isVolatile, bool dynamic, bool hiddenRows = false)
    {
        volatile_ = isVolatile;
        dynamic_ = dynamic;
        hiddenRows_ = hiddenRows;
    }

private:
    bool volatile_ = false;
    bool dynamic_ = false;
    bool hiddenRows_ = false;
};

// --- Dependencies -----------------------------------------------------------------

// What a formula reads, resolved for one cell: the areas its references cover (each
// sheet-range reference as one area), the names it uses, and what could not be
// resolved. A range built with ':' from plain references appears as its covering area;
// one with a computed operand (A1:INDEX(...)) makes the formula dynamic instead.
struct Dependencies {
    std::vector<Area> areas;
    struct NameUse {
        BookId book = 0;
        std::optional<SheetId> sheet;  // set for "Sheet1!Name"
        std::string name;
    };
    std::vector<NameUse> names;
    std::vector<UnresolvedReference> unresolved;
    bool dynamic = false;  // see Formula::hasDynamicReferences
};

class EvalContext;
// The dependencies of a formula held by `at`, resolving sheet and book names through
// the host. References to sheets the host does not know are left out.
Dependencies dependenciesOf(const Formula& formula, const CellAddress& at, EvalContext& host);

}  // namespace xl::formula
