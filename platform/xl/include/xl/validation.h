#pragma once
// The data validation rule of a range's first cell.

#include "xl/constants.h"
#include "xl/fwd.h"

#include <automation/object.h>
#include <automation/variant.h>

#include <string>

namespace xl {

class Validation : public automation::Object {
public:
    explicit Validation(RangePtr range);
    std::string TypeName() const override { return "Validation"; }

    // Whether the cell's value meets its rule (True also for a cell without a rule).
    bool Value() const;
    int32_t Type() const;  // XlDVType; 1004 when the cell has no rule
    std::string Formula1() const;
    std::string Formula2() const;
    int32_t Operator() const;
    void Add(XlDVType Type, XlFormatConditionOperator Operator = xlBetween, const std::string& Formula1 = {},
             const std::string& Formula2 = {});
    void Delete();
    RangePtr Parent() const { return range_; }

private:
    RangePtr range_;
};

}  // namespace xl
