#pragma once
// Compiled formulas shared among cells: formulas that read the same in R1C1 (a column
// of "=A1*2", "=A2*2", ...) compile to one Formula. Thread-safe.

#include "formula/ast.h"
#include "formula/parser.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace xl::formula {

class FormulaCache {
public:
    // Compiles `text` written in the cell at row, column (A1 or R1C1 by options.style;
    // options.row and options.column are replaced). A formula that reads as one already
    // compiled gives that one. A syntax error gives the parse result's error, uncached.
    ParseResult compile(std::string_view text, int32_t row, int32_t column, ParseOptions options = {});

    std::size_t size() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::weak_ptr<const Formula>> byR1C1_;
    std::size_t sinceSweep_ = 0;
};

}  // namespace xl::formula
