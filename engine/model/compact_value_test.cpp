#include "engine/model/compact_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using automation::Variant;
using klv::CompactValue;

namespace {

struct Named : automation::Object {
    std::string TypeName() const override { return "Named"; }
};

// Every kind of value comes back as it went in: same type, same value, the object the
// same object; and a value that replaces another (of any kind) leaves nothing of it.
TEST(CompactValueTest, GivesBackWhatItWasGiven)
{
    automation::SafeArray array(1, 2);
    array.at(1) = Variant(1.5);
    array.at(2) = Variant("two");
    const Variant values[] = {
        Variant(),
        Variant::null(),
        Variant(int16_t(-7)),
        Variant(int32_t(70000)),
        Variant(-0.0),
        Variant(1e300),
        Variant(std::numeric_limits<double>::denorm_min()),
        Variant(automation::Date{45000.75}),
        Variant(true),
        Variant(false),
        Variant::error(automation::xlerr::NA),
        Variant("a text long enough to live on the heap"),
        Variant(""),
        Variant(automation::Currency{123456789012345}),
        Variant(std::make_shared<Named>()),
        Variant(array),
    };
    for (const auto& v : values) {
        const CompactValue c(v);
        const Variant back = c;
        EXPECT_EQ(back.type(), v.type()) << automation::typeName(v);
        EXPECT_EQ(back, v) << automation::typeName(v);
        EXPECT_EQ(c.isEmpty(), v.isEmpty());
        EXPECT_EQ(std::signbit(v.isNumber() ? back.toDouble() : 0.0), std::signbit(v.isNumber() ? v.toDouble() : 0.0));
    }
    CompactValue kept;
    for (const auto& v : values) {
        CompactValue copy = kept;  // the value before, copied while it is replaced
        kept = v;
        EXPECT_EQ(kept.get(), v);
        copy = kept;
        EXPECT_EQ(copy.get(), v);
    }
    EXPECT_NE(std::isnan(CompactValue(Variant(std::nan(""))).get().toDouble()), 0);
}

}  // namespace
