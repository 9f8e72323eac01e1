#include "engine/model/kept_formula.h"

#include <cstring>
#include <memory>
#include <new>

namespace klv {

std::string_view FormulaSlot::textView(Kind kind) const
{
    switch (kind) {
    case Kind::ShortText: return {short_.chars, short_.size};
    case Kind::LongText: return *long_;
    default: return {};
    }
}

KeptFormula FormulaSlot::get(Kind kind) const
{
    if (kind == Kind::Shape)
        return shape_;
    return std::string(textView(kind));
}

void FormulaSlot::reset(Kind& kind) noexcept
{
    if (kind == Kind::Shape)
        shape_.~FormulaShape();
    else if (kind == Kind::LongText)
        delete long_;
    kind = Kind::Empty;
}

void FormulaSlot::set(Kind& kind, const KeptFormula& formula)
{
    if (const std::string* text = formula.textKept()) {
        if (text->size() > kShort) {
            auto copy = std::make_unique<std::string>(*text);
            reset(kind);
            long_ = copy.release();
            kind = Kind::LongText;
            return;
        }
        reset(kind);
        if (text->empty())
            return;
        std::memcpy(short_.chars, text->data(), text->size());
        short_.size = static_cast<uint8_t>(text->size());
        kind = Kind::ShortText;
        return;
    }
    if (kind == Kind::Shape) {
        if (!(shape_ == formula.shape()))  // read again, most often the same
            shape_ = formula.shape();
        return;
    }
    reset(kind);
    new (&shape_) xl::FormulaShape(formula.shape());
    kind = Kind::Shape;
}

bool FormulaSlot::holds(Kind kind, const KeptFormula& formula) const
{
    const std::string* text = formula.textKept();
    if (kind != Kind::Shape)
        return text ? textView(kind) == *text : textView(kind) == formula.text();
    if (!text && shape_ == formula.shape())
        return true;
    return shape_.text() == formula.text();
}

}  // namespace klv
