#pragma once
// The formula an item read last. A cell whose formula the host shares by shape keeps
// that shape (the compiled formula and the cell), printed only when the text is asked
// for: a drill reads every cell's formula but rarely shows one. Anything else (a name,
// a series, a cell whose text depends on more than its place) keeps its text.

#include <xl/formula_shape.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace klv {

class KeptFormula {
public:
    KeptFormula() = default;
    KeptFormula(std::string text) : kept_(std::move(text)) {}
    KeptFormula(xl::FormulaShape shape)
    {
        if (shape)
            kept_ = std::move(shape);
    }

    std::string text() const { return shape() ? shape().text() : std::get<std::string>(kept_); }
    // Empty when a text is kept.
    const xl::FormulaShape& shape() const
    {
        static const xl::FormulaShape none;
        const auto* s = std::get_if<xl::FormulaShape>(&kept_);
        return s ? *s : none;
    }
    // Null when a shape is kept.
    const std::string* textKept() const { return std::get_if<std::string>(&kept_); }
    bool empty() const { return !shape() && std::get<std::string>(kept_).empty(); }
    // A formula ("=..."), not a constant's text; a shape always is one.
    bool isFormula() const
    {
        const auto* t = std::get_if<std::string>(&kept_);
        return !t || (!t->empty() && t->front() == '=');
    }

    // The same text; the same shape in the same cell is that without a print.
    friend bool operator==(const KeptFormula& a, const KeptFormula& b)
    {
        if (a.kept_.index() == b.kept_.index())
            return a.kept_ == b.kept_ || (a.shape() && a.text() == b.text());
        return a.text() == b.text();
    }

private:
    // A short text is held in place (a constant's "12"); a shape is one pointer and its cell.
    std::variant<std::string, xl::FormulaShape> kept_;
};

// A KeptFormula kept in the 24 bytes of a shape: an item keeps one for every cell a drill
// meets. A text of up to 23 characters (a constant's) is held in place, a longer one on
// the heap. Which of them the slot holds is kept by its holder, in a byte of its own
// (Kind), and passed to every call; the holder resets the slot before it goes.
class FormulaSlot {
public:
    enum class Kind : uint8_t { Empty, Shape, ShortText, LongText };

    FormulaSlot() {}
    ~FormulaSlot() {}
    FormulaSlot(const FormulaSlot&) = delete;
    FormulaSlot& operator=(const FormulaSlot&) = delete;

    KeptFormula get(Kind kind) const;
    void set(Kind& kind, const KeptFormula& formula);
    void reset(Kind& kind) noexcept;
    // Equal to the formula, as KeptFormula's == tells.
    bool holds(Kind kind, const KeptFormula& formula) const;
    bool empty(Kind kind) const { return kind == Kind::Empty || (kind == Kind::ShortText && short_.size == 0); }
    std::string text(Kind kind) const { return kind == Kind::Shape ? shape_.text() : std::string(textView(kind)); }

private:
    static constexpr std::size_t kShort = 23;
    std::string_view textView(Kind kind) const;

    struct Short {
        char chars[kShort];
        uint8_t size;
    };
    union {
        xl::FormulaShape shape_;
        Short short_;
        std::string* long_;
    };
};

}  // namespace klv
