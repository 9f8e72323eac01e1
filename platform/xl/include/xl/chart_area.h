#pragma once
// The area of a chart; selecting it makes it the application's Selection.

#include "xl/fwd.h"

#include <automation/object.h>

#include <string>

namespace xl {

class ChartArea : public automation::Object {
public:
    explicit ChartArea(std::shared_ptr<detail::ChartData> chart);
    std::string TypeName() const override { return "ChartArea"; }
    void Select();
    ChartPtr Parent() const;

private:
    std::shared_ptr<detail::ChartData> chart_;
};

}  // namespace xl
