#pragma once
// A pivot table on a worksheet: where it stands and where its data come from.

#include "xl/fwd.h"

#include <automation/object.h>
#include <automation/variant.h>

#include <string>

namespace xl {

class PivotTable : public automation::Object {
public:
    explicit PivotTable(std::shared_ptr<detail::PivotData> d);
    std::string TypeName() const override { return "PivotTable"; }

    std::string Name() const;
    // The table body without page fields, and the whole table with them.
    RangePtr TableRange1() const;
    RangePtr TableRange2() const;
    // The source as R1C1 text ("Sheet1!R1C1:R20C4"), or the source name.
    automation::Variant SourceData() const;
    automation::ObjectRef Parent() const;  // the Worksheet
    ApplicationPtr Application() const;

    const std::shared_ptr<detail::PivotData>& data() const { return d_; }

private:
    std::shared_ptr<detail::PivotData> d_;
};

}  // namespace xl
