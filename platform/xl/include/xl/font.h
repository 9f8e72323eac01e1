#pragma once
// The font of a range: what the host keeps of it.

#include "xl/fwd.h"

#include <automation/object.h>
#include <automation/variant.h>

#include <string>

namespace xl {

class Font : public automation::Object {
public:
    explicit Font(RangePtr range);
    std::string TypeName() const override { return "Font"; }
    // True, False, or Null when the cells differ.
    automation::Variant Bold() const;
    void setBold(bool bold);
    automation::Variant Italic() const;
    void setItalic(bool italic);
    RangePtr Parent() const { return range_; }

private:
    RangePtr range_;
};

}  // namespace xl
