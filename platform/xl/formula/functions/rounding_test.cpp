#include "formula/functions/rounding.h"

#include <gtest/gtest.h>

using namespace xl::functions;

TEST(Rounding, DecimalCorrectionAndModes)
{
    struct Case {
        double value;
        int digits;
        RoundMode mode;
        double expected;
    } cases[] = {
        {2.675, 2, RoundMode::HalfAwayFromZero, 2.68},
        {1.005, 2, RoundMode::HalfAwayFromZero, 1.01},
        {-2.5, 0, RoundMode::HalfAwayFromZero, -3},
        {0.5, 0, RoundMode::HalfAwayFromZero, 1},
        {1234.5678, -2, RoundMode::HalfAwayFromZero, 1200},
        {1250, -2, RoundMode::HalfAwayFromZero, 1300},
        {40, -2, RoundMode::HalfAwayFromZero, 0},
        {50, -2, RoundMode::HalfAwayFromZero, 100},
        {3.14159, 3, RoundMode::AwayFromZero, 3.142},
        {-3.14159, 1, RoundMode::AwayFromZero, -3.2},
        {0.1 + 0.2, 1, RoundMode::AwayFromZero, 0.3},
        {40, -3, RoundMode::AwayFromZero, 1000},
        {6.8999999999999995, 1, RoundMode::TowardZero, 6.9},
        {-3.99, 0, RoundMode::TowardZero, -3},
        {1e300, 2, RoundMode::HalfAwayFromZero, 1e300},
        {0.000123456, 5, RoundMode::HalfAwayFromZero, 0.00012},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(roundDecimal(c.value, c.digits, c.mode), c.expected) << c.value << " @" << c.digits;
    EXPECT_EQ(roundDecimal(2.675, 2, RoundMode::HalfAwayFromZero), 2.68);  // the very double, not a neighbour
}
