#pragma once
// Test double of the evaluation context for the function library's tests: books of
// sheets of cells held in a map, formula cells evaluated on read, and an Eval(text)
// helper that evaluates a formula for a given cell.

#include "formula/eval_context.h"
#include "formula/evaluator.h"
#include "formula/parser.h"

#include <automation/text.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace xl::functions::testing {

using namespace xl::formula;

class TestWorkbook : public EvalContext {
public:
    TestWorkbook() { addBook("Book1.xlsx", {"Sheet1", "Sheet2"}); }

    // Adds a book with sheets; returns its id.
    BookId addBook(std::string name, std::vector<std::string> sheets)
    {
        books_.push_back({std::move(name), std::move(sheets)});
        return static_cast<BookId>(books_.size() - 1);
    }

    // "B3" or "Sheet2!B3" of book 0 (or `book`); a text starting with "=" is a formula.
    void set(std::string_view address, Value v, BookId book = 0)
    {
        const CellAddress a = parseAddress(address, book);
        if (v.isText() && v.text().starts_with("=")) {
            auto parsed = parseFormula(v.text(), {RefStyle::A1, a.row, a.column, nullptr});
            if (!parsed)
                throw std::runtime_error("bad formula " + v.text() + ": " + parsed.error);
            formulas_[key(a)] = parsed.formula;
            cells_.erase(key(a));
        } else {
            cells_[key(a)] = std::move(v);
        }
    }
    // Sets a column of values from the top cell down.
    void column(std::string_view top, std::initializer_list<Value> values, BookId book = 0)
    {
        CellAddress a = parseAddress(top, book);
        for (const auto& v : values) {
            cells_[key(a)] = v;
            ++a.row;
        }
    }

    // Evaluates a formula as if in cell `at` (Sheet1!Z100 unless given).
    Value eval(std::string_view formula, std::string_view at = "Z100", EvalMode mode = EvalMode::Scalar)
    {
        caller_ = parseAddress(at, 0);
        auto parsed = parseFormula(formula, {RefStyle::A1, caller_.row, caller_.column, nullptr});
        if (!parsed)
            throw std::runtime_error("bad formula " + std::string(formula) + ": " + parsed.error);
        return evaluate(*parsed.formula, *this, mode);
    }

    bool use1904 = false;
    double pinnedNow = 45000.5;  // 15 Mar 2023 12:00
    int cellReads = 0;

    // --- EvalContext --------------------------------------------------------------
    CellAddress caller() const override { return caller_; }
    Value cellValue(const CellAddress& cell) override
    {
        ++cellReads;
        const auto k = key(cell);
        if (auto f = formulas_.find(k); f != formulas_.end()) {
            const CellAddress saved = caller_;
            caller_ = cell;
            Value v = evaluate(*f->second, *this);
            caller_ = saved;
            return v;
        }
        auto it = cells_.find(k);
        return it == cells_.end() ? Value() : it->second;
    }
    bool forEachCell(const Area& area, CellVisitor visit) override
    {
        for (SheetId s = area.firstSheet; s <= area.lastSheet; ++s) {
            std::vector<Key> keys;
            eachKey([&](const Key& k) {
                if (std::get<0>(k) == area.book && std::get<1>(k) == s && std::get<2>(k) >= area.firstColumn &&
                    std::get<2>(k) <= area.lastColumn && std::get<3>(k) >= area.firstRow && std::get<3>(k) <= area.lastRow)
                    keys.push_back(k);
            });
            std::sort(keys.begin(), keys.end());
            for (const auto& k : keys) {
                const CellAddress a{std::get<0>(k), std::get<1>(k), std::get<3>(k), std::get<2>(k)};
                const Value v = cellValue(a);
                if (!v.isEmpty() && !visit(a, v))
                    return false;
            }
        }
        return true;
    }
    std::optional<BookId> findBook(const BookSpec& spec) override
    {
        for (std::size_t i = 0; i < books_.size(); ++i)
            if (automation::equalsNoCase(books_[i].name, spec.file))
                return static_cast<BookId>(i);
        return std::nullopt;
    }
    std::optional<SheetId> findSheet(BookId book, std::string_view name) override
    {
        const auto& sheets = books_.at(static_cast<std::size_t>(book)).sheets;
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (automation::equalsNoCase(sheets[i], name))
                return static_cast<SheetId>(i);
        return std::nullopt;
    }
    int32_t sheetCount(BookId book) override { return static_cast<int32_t>(books_.at(static_cast<std::size_t>(book)).sheets.size()); }
    std::string sheetName(BookId book, SheetId sheet) override { return books_.at(static_cast<std::size_t>(book)).sheets.at(static_cast<std::size_t>(sheet)); }
    std::string bookName(BookId book) override { return books_.at(static_cast<std::size_t>(book)).name; }
    std::optional<NameDefinition> findName(BookId book, std::optional<SheetId>, std::string_view name) override
    {
        auto it = names_.find(automation::foldCase(name));
        if (it == names_.end())
            return std::nullopt;
        return NameDefinition{it->second, book};
    }
    void defineName(std::string_view name, std::string_view formula)
    {
        names_[automation::foldCase(name)] = parseFormula(formula).formula;
    }
    std::optional<Area> usedRange(BookId book, SheetId sheet) override
    {
        std::optional<Area> used;
        eachKey([&](const Key& k) {
            if (std::get<0>(k) != book || std::get<1>(k) != sheet)
                return;
            const int32_t c = std::get<2>(k), r = std::get<3>(k);
            if (!used)
                used = Area{book, sheet, sheet, r, r, c, c};
            used->firstRow = std::min(used->firstRow, r);
            used->lastRow = std::max(used->lastRow, r);
            used->firstColumn = std::min(used->firstColumn, c);
            used->lastColumn = std::max(used->lastColumn, c);
        });
        return used;
    }
    bool date1904(BookId) override { return use1904; }
    double now() override { return pinnedNow; }
    double random() override { return 0.25; }

private:
    using Key = std::tuple<BookId, SheetId, int32_t, int32_t>;  // book, sheet, column, row
    struct Book {
        std::string name;
        std::vector<std::string> sheets;
    };
    static Key key(const CellAddress& a) { return {a.book, a.sheet, a.column, a.row}; }

    template <class F>
    void eachKey(F f) const
    {
        for (const auto& entry : cells_)
            f(entry.first);
        for (const auto& entry : formulas_)
            f(entry.first);
    }

    CellAddress parseAddress(std::string_view text, BookId book)
    {
        CellAddress a{book, 0, 0, 0};
        if (const auto bang = text.find('!'); bang != std::string_view::npos) {
            a.sheet = *findSheet(book, text.substr(0, bang));
            text.remove_prefix(bang + 1);
        }
        std::size_t i = 0;
        int32_t col = 0;
        while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
            col = col * 26 + (std::toupper(static_cast<unsigned char>(text[i++])) - 'A' + 1);
        a.column = col - 1;
        a.row = std::stoi(std::string(text.substr(i))) - 1;
        return a;
    }

    std::vector<Book> books_;
    std::map<Key, Value> cells_;
    std::map<Key, std::shared_ptr<const Formula>> formulas_;
    std::map<std::string, std::shared_ptr<const Formula>> names_;
    CellAddress caller_{0, 0, 99, 25};
};

// A formula and the value the program gives for it. Numbers compare to 1e-9 relative.
struct FormulaCase {
    std::string formula;
    Value expected;
};

inline std::string describe(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Empty: return "<empty>";
    case ValueKind::Number: return numberText(v.number());
    case ValueKind::Text: return "\"" + v.text() + "\"";
    case ValueKind::Boolean: return v.boolean() ? "TRUE" : "FALSE";
    case ValueKind::Error: return std::string(errorText(v.error()));
    case ValueKind::Array: return "<array " + std::to_string(v.array().rows()) + "x" + std::to_string(v.array().columns()) + ">";
    case ValueKind::Reference: return "<reference>";
    }
    return "?";
}

inline bool sameValue(const Value& a, const Value& b)
{
    if (a.isNumber() && b.isNumber())
        return a.number() == b.number() ||
               std::fabs(a.number() - b.number()) <= 1e-9 * std::max(1.0, std::fabs(b.number()));
    return a == b;
}

}  // namespace xl::functions::testing

// Checks each case of a table against a workbook, naming the formula on failure.
#define EXPECT_FORMULAS(book, ...)                                                                       \
    for (const auto& c_ : std::vector<::xl::functions::testing::FormulaCase>{__VA_ARGS__}) {           \
        const auto v_ = (book).eval(c_.formula);                                                       \
        EXPECT_TRUE(::xl::functions::testing::sameValue(v_, c_.expected))                               \
            << c_.formula << " gave " << ::xl::functions::testing::describe(v_) << ", expected "        \
            << ::xl::functions::testing::describe(c_.expected);                                         \
    }
