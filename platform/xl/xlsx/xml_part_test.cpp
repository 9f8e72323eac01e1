#include "xlsx/xml_part.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace xl::xlsx {
namespace {

// Indices and counts of a part are read as whole numbers that fit an int32_t; one
// beyond it (a style "1e51") is as unreadable as text, never cast out of range.
TEST(XmlPart, WholeNumbersThatFitAnInt32)
{
    constexpr int32_t lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"3", 3},           {" 7 ", 7},          {"+2", 2},          {"200.7109375", 200}, {"-1.5", -1},
        {"1e3", 1000},      {"2147483647", highest}, {"-2147483648", lowest}, {"2147483647.9", highest},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"1e51", std::nullopt},
        {"-1e40", std::nullopt},      {"nan", std::nullopt},         {"inf", std::nullopt},
        {"", std::nullopt},           {"x", std::nullopt},           {"3x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseInt32(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace xl::xlsx
