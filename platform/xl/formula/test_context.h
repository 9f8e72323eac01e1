/*
 * Cell keys order book, sheet, column, row, so walking the map runs down each column before the
 * next, which forEachCell relies on to scan an area from one lower_bound. Formula cells are
 * evaluated on every read with the caller switched to that cell and put back afterwards, so nested
 * reads resolve relative references from the cell being read. Tests read the public maps directly
 * and check the reads and visited counters to see how much the evaluator asked of the host.
 */
#pragma once
// An in-memory EvalContext for tests: books of named sheets, cells by address,
// defined names given as formula text. Cells hold values or formulas (evaluated on
// read, as a host recalculates on demand).

#include "formula/eval_context.h"
#include "formula/evaluator.h"
#include "formula/parser.h"

#include <automation/text.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace xl::formula::testing {

class TestContext : public EvalContext {
public:
    struct Book {
        std::string folder, file;
        std::vector<std::string> sheets;
    };

    // Book 0 starts with Sheet1, Sheet2 and Sheet3, the sheets key() and set can name.
    TestContext()
    {
        books.push_back({"/home/u", "Book1.xlsx", {"Sheet1", "Sheet2", "Sheet3"}});
    }

    // Sets a cell of book 0: "A1" on the first sheet or "Sheet2!B3".
    void set(const std::string& address, Value v) { cells[key(address)] = std::move(v); }
    // Parses the formula as standing in its own cell and also stores an empty value there, so
    // forEachCell, which walks only stored values, visits formula cells too and evaluates them
    // through cellValue.
    void setFormula(const std::string& address, const std::string& formula)
    {
        const Key k = key(address);
        ParseOptions o;
        // Key holds the column before the row, hence get<3> for the row.
        o.row = std::get<3>(k);
        o.column = std::get<2>(k);
        formulas[k] = parseFormula(formula, o).formula;
        cells[k] = Value();
    }
    void defineName(const std::string& name, const std::string& formula, std::optional<SheetId> sheet = std::nullopt,
                    BookId book = 0)
    {
        // Names are keyed by book, sheet (-1 for a book-level name) and the upper-cased name;
        // findName builds the same key, so lookups ignore case and a sheet-level name is found
        // only when that sheet is asked for.
        names[{book, sheet ? *sheet : -1, automation::toUpper(name)}] = parseFormula(formula).formula;
    }
    // Evaluates a formula as if it stood in `at` (of book 0).
    Value eval(const std::string& formula, const std::string& at = "Sheet1!A1", EvalMode mode = EvalMode::Scalar)
    {
        // The caller is switched for this one evaluation and then restored, so calls may nest; a
        // parse failure comes back as text starting with "syntax: " and the parser's error.
        const Key k = key(at);
        const CellAddress saved = caller_;
        caller_ = {std::get<0>(k), std::get<1>(k), std::get<3>(k), std::get<2>(k)};
        ParseOptions o;
        o.row = caller_.row;
        o.column = caller_.column;
        o.functions = functions;
        auto parsed = parseFormula(formula, o);
        Value v = parsed ? evaluate(*parsed.formula, *this, mode) : Value("syntax: " + parsed.error);
        caller_ = saved;
        return v;
    }

    CellAddress caller() const override { return caller_; }
    Value cellValue(const CellAddress& c) override
    {
        ++reads;
        const Key k{c.book, c.sheet, c.column, c.row};
        if (auto f = formulas.find(k); f != formulas.end()) {
            const CellAddress saved = caller_;
            caller_ = c;
            Value v = evaluate(*f->second, *this);
            caller_ = saved;
            return v;
        }
        auto it = cells.find(k);
        return it == cells.end() ? Value() : it->second;
    }
    bool forEachCell(const Area& a, CellVisitor visit) override
    {
        for (SheetId s = a.firstSheet; s <= a.lastSheet; ++s) {
            // lower_bound finds the first stored cell at or after the area's top-left in
            // column-major order; the walk stops at another book or sheet or past the last column,
            // and within each column skips rows outside the area.
            auto it = cells.lower_bound({a.book, s, a.firstColumn, a.firstRow});
            for (; it != cells.end(); ++it) {
                const auto& [b, sh, col, row] = it->first;
                if (b != a.book || sh != s || col > a.lastColumn)
                    break;
                if (row < a.firstRow || row > a.lastRow)
                    continue;
                // Counts only cells inside the area.
                ++visited;
                const CellAddress c{b, sh, row, col};
                // A false from the visitor stops the whole walk and is passed back.
                if (!visit(c, cellValue(c)))
                    return false;
            }
        }
        return true;
    }
    std::optional<BookId> findBook(const BookSpec& spec) override
    {
        // An index above 0 matches the book at that position, so index 0 never matches this way;
        // otherwise the file name matches ignoring case, and a given folder must match exactly.
        for (std::size_t i = 0; i < books.size(); ++i)
            if ((spec.index > 0 && static_cast<std::size_t>(spec.index) == i) ||
                (!spec.file.empty() && automation::equalsNoCase(books[i].file, spec.file) &&
                 (spec.folder.empty() || spec.folder == books[i].folder)))
                return static_cast<BookId>(i);
        return std::nullopt;
    }
    std::optional<SheetId> findSheet(BookId book, std::string_view name) override
    {
        const auto& sheets = books[static_cast<std::size_t>(book)].sheets;
        // Sheet ids are positions in the book's list; names match ignoring case.
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (automation::equalsNoCase(sheets[i], name))
                return static_cast<SheetId>(i);
        return std::nullopt;
    }
    int32_t sheetCount(BookId book) override { return static_cast<int32_t>(books[static_cast<std::size_t>(book)].sheets.size()); }
    std::string sheetName(BookId book, SheetId sheet) override
    {
        return books[static_cast<std::size_t>(book)].sheets[static_cast<std::size_t>(sheet)];
    }
    std::string bookName(BookId book) override { return books[static_cast<std::size_t>(book)].file; }
    std::string bookFolder(BookId book) override { return books[static_cast<std::size_t>(book)].folder; }
    std::optional<NameDefinition> findName(BookId book, std::optional<SheetId> sheet, std::string_view name) override
    {
        auto it = names.find({book, sheet ? *sheet : -1, automation::toUpper(name)});
        if (it == names.end())
            return std::nullopt;
        return NameDefinition{it->second, book};
    }
    std::optional<Area> usedRange(BookId, SheetId) override { return std::nullopt; }
    std::optional<TableInfo> findTable(BookId book, std::string_view name) override
    {
        for (const auto& [n, t] : tables)
            if (t.area.book == book && automation::equalsNoCase(n, name))
                return t;
        return std::nullopt;
    }
    std::optional<TableInfo> tableAt(const CellAddress& c) override
    {
        // The first table, in name order, whose area contains the cell.
        for (const auto& [n, t] : tables)
            if (t.area.contains(c))
                return t;
        return std::nullopt;
    }
    // Fixed clock and random values keep results repeatable across runs.
    double now() override { return 46000.5; }
    double random() override { return 0.25; }

    using Key = std::tuple<BookId, SheetId, int32_t, int32_t>;  // book, sheet, column, row
    // Turns "Sheet2!B3" into a key for book 0; without a sheet it means the first sheet. Letters
    // read as bijective base 26 and the 1-based row becomes 0-based: B3 gives column 1, row 2, and
    // AA1 gives column 26.
    Key key(const std::string& address)
    {
        std::string a = address;
        SheetId sheet = 0;
        if (auto bang = a.find('!'); bang != std::string::npos) {
            sheet = *findSheet(0, a.substr(0, bang));
            a = a.substr(bang + 1);
        }
        std::size_t i = 0;
        int32_t col = 0;
        while (i < a.size() && std::isalpha(static_cast<unsigned char>(a[i])))
            col = col * 26 + (std::toupper(a[i++]) - 'A' + 1);
        return {0, sheet, col - 1, std::stoi(a.substr(i)) - 1};
    }

    std::vector<Book> books;
    std::map<Key, Value> cells;
    std::map<Key, std::shared_ptr<const Formula>> formulas;
    std::map<std::tuple<BookId, SheetId, std::string>, std::shared_ptr<const Formula>> names;
    std::map<std::string, TableInfo> tables;
    const FunctionRegistry* functions = nullptr;  // null: the builtin functions
    // Counts cellValue calls.
    int reads = 0;
    // Counts cells forEachCell handed to a visitor.
    int visited = 0;

private:
    // The cell caller() reports; set only while eval or cellValue evaluates, then put back.
    CellAddress caller_{};
};

}  // namespace xl::formula::testing
