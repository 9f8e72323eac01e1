#pragma once
// The criteria of SUMIF, SUMIFS, COUNTIF, COUNTIFS and AVERAGEIF: a value or a text
// such as ">=5", "<>x", "=", "", "a*b?", "1/2/2024", read the way the program reads it.
//  - A number (also a text that reads as one, dates included) matches numbers equal
//    to it and, for "=" and "<>", texts that read as that number.
//  - A text matches texts, without regard to case; for "=" and "<>" with wildcards.
//  - "TRUE"/"FALSE" and error texts ("#N/A") match Booleans and errors.
//  - "" matches empty cells and empty texts, "=" only empty cells, "<>" every cell
//    that is not empty. A reference to an empty cell means 0.
//  - "<>" anything matches exactly the cells that "=" the same thing does not.

#include "formula/functions/wildcard.h"
#include "formula/value.h"

#include <optional>

#include <string>

namespace xl::functions {

class Criterion {
public:
    // `date1904`: date texts (in the criterion or the cells) are read in the 1904 system.
    explicit Criterion(const formula::Value& criterion, bool date1904 = false);

    bool matches(const formula::Value& v) const;
    // Whether an empty cell matches: decides how a range must be walked.
    bool matchesEmpty() const { return matchesEmpty_; }

private:
    enum class Op : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };
    enum class Kind : uint8_t { Number, Text, Boolean, Error, Blank };

    bool matchesEqual(const formula::Value& v) const;
    bool ordered(int cmp) const;

    Op op_ = Op::Eq;
    Kind kind_ = Kind::Number;
    double number_ = 0;
    std::string text_;
    std::optional<WildcardPattern> pattern_;
    bool boolean_ = false;
    formula::ErrorValue error_ = formula::ErrorValue::NA;
    bool blankAlsoEmptyText_ = false;  // "" (no operator) also matches empty texts
    bool matchesEmpty_ = false;
    bool date1904_ = false;
};

}  // namespace xl::functions
