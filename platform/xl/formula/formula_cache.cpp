#include "formula/formula_cache.h"

#include "formula/printer.h"

namespace xl::formula {

ParseResult FormulaCache::compile(std::string_view text, int32_t row, int32_t column, ParseOptions options)
{
    options.row = row;
    options.column = column;
    ParseResult result = parseFormula(text, options);
    if (!result)
        return result;
    PrintOptions print;
    print.style = RefStyle::R1C1;
    std::string key = printFormula(*result.formula, print);
    std::lock_guard lock(mutex_);
    auto& slot = byR1C1_[key];
    if (auto shared = slot.lock()) {
        result.formula = std::move(shared);
        return result;
    }
    slot = result.formula;
    // Entries whose formulas are gone are dropped now and then, not on every call.
    if (++sinceSweep_ > 4096 && sinceSweep_ > byR1C1_.size()) {
        sinceSweep_ = 0;
        std::erase_if(byR1C1_, [](const auto& entry) { return entry.second.expired(); });
    }
    return result;
}

std::size_t FormulaCache::size() const
{
    std::lock_guard lock(mutex_);
    return byR1C1_.size();
}

void FormulaCache::clear()
{
    std::lock_guard lock(mutex_);
    byR1C1_.clear();
}

}  // namespace xl::formula
