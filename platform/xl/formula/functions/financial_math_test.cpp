#include "formula/functions/financial_math.h"

#include <gtest/gtest.h>

using namespace xl::functions;

TEST(FinancialMath, AnnuityFormulas)
{
    EXPECT_NEAR(tvmPayment(0.08 / 12, 10, 10000, 0, false), -1037.03208935915, 1e-9);
    EXPECT_NEAR(tvmPayment(0.08 / 12, 10, 10000, 0, true), -1030.16432717797, 1e-9);
    EXPECT_NEAR(tvmPayment(0, 10, 1000, 0, false), -100, 1e-12);
    EXPECT_NEAR(tvmPresentValue(0.08 / 12, 240, 500, 0, false), -59777.1458511878, 1e-7);
    EXPECT_NEAR(tvmFutureValue(0.06 / 12, 10, -200, -500, true), 2581.40337406012, 1e-9);
    EXPECT_NEAR(*tvmPeriods(0.12 / 12, -100, -1000, 10000, true), 59.6738656742946, 1e-9);
    EXPECT_NEAR(*tvmPeriods(0.1, 100, 1000, 0, false), -7.27254089734283, 1e-9);
    EXPECT_FALSE(tvmPeriods(0.1, -50, 1000, 0, false));  // payments below the interest never repay
}

TEST(FinancialMath, IterativeRates)
{
    EXPECT_NEAR(*tvmRate(48, -200, 8000, 0, false, 0.1), 0.00770147248820165, 1e-12);
    EXPECT_FALSE(tvmRate(10, 100, 1000, 0, false, 0.1));  // no rate makes this balance
    EXPECT_NEAR(*internalRate({-70000, 12000, 15000, 18000, 21000, 26000}, 0.1), 0.0866309480365316, 1e-10);
    EXPECT_NEAR(*internalRate({-70000, 12000, 15000, 18000, 21000}, 0.1), -0.0212448482245832, 1e-10);
    EXPECT_FALSE(internalRate({100, 200}, 0.1));  // no sign change
    EXPECT_NEAR(netPresentValue(0.1, {-10000, 3000, 4200, 6800}), 1188.44341233522, 1e-9);
}
