#include "numfmt/column_fit.h"

#include "numfmt/builtin_formats.h"

#include <gtest/gtest.h>

using namespace xl::numfmt;

TEST(ColumnFit, NumbersInNarrowColumns) {
    struct Row {
        const char* code;
        double value;
        double width;
        const char* expected;
    };
    const Row rows[] = {
        // General loses decimals, then goes scientific, then shows number signs.
        {"General", 1.0 / 3, 8.43, "0.333333"},
        {"General", 1.0 / 3, 20, "0.333333333"},
        {"General", 123456789, 8.43, "1.23E+08"},
        {"General", -123456789, 8.43, "-1.2E+08"},
        {"General", 12345678, 8.43, "12345678"},
        {"General", 1234.5678, 6, "1234.6"},
        {"General", 1234.5678, 4, "1235"},
        {"General", 123456, 5, "1E+05"},
        {"General", 123456, 4, "####"},
        {"General", 0.0001234, 5, "1E-04"},
        {"General", -1.0 / 3, 11, "-0.33333333"},  // eleven characters and the sign do not fit
        {"General", -12345678, 8.43, "-1.2E+07"},
        {"General", 224989, 0, ""},  // a hidden column
        {"\"x\"General", 123456789, 8, "x1.2E+08"},
        {"General;General", -5, 8, "5"},
        {"[>0]General", -5, 8, "########"},
        // Other formats do not shrink.
        {"0.00", 1234.5, 5, "#####"},
        {"0.00", 1234.5, 7, "1234.50"},
        {"m/d/yyyy", 45000, 8, "########"},
        {"m/d/yyyy", 45000, 10, "3/15/2023"},
        {"m/d/yyyy", -1, 6, "######"},
        {"[>100]0", 5, 4, "####"},
        {"0.00", 1, 0, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(fitToWidth(NumberFormat::get(r.code), Value::fromNumber(r.value), r.width), r.expected)
            << "[" << r.code << "] " << r.value << " width " << r.width;
}

TEST(ColumnFit, FillRepeatsToTheWidth) {
    const NumberFormat& f = NumberFormat::get(builtinFormatCode(44));
    EXPECT_EQ(fitToWidth(f, Value::fromNumber(1234.5), 15), " $    1,234.50 ");
    EXPECT_EQ(fitToWidth(f, Value::fromNumber(1234.5), 11), " $1,234.50 ");
    EXPECT_EQ(fitToWidth(f, Value::fromNumber(1234.5), 10), "##########");
    EXPECT_EQ(fitToWidth(NumberFormat::get("@*."), Value::fromText("ab"), 6), "ab....");
}

TEST(ColumnFit, TextBooleansAndErrorsAreNotReplaced) {
    const NumberFormat& g = NumberFormat::general();
    EXPECT_EQ(fitToWidth(g, Value::fromText("a long text"), 3), "a long text");
    EXPECT_EQ(fitToWidth(g, Value::fromBoolean(true), 2), "TRUE");
    EXPECT_EQ(fitToWidth(g, Value::fromError(automation::xlerr::NA), 2), "#N/A");
    EXPECT_EQ(fitToWidth(g, Value::empty(), 2), "");
    EXPECT_TRUE(fitsWidth("12345678", 8.43));
    EXPECT_FALSE(fitsWidth("123456789", 8.43));
    EXPECT_TRUE(fitsWidth("€1,00", 5));
    EXPECT_EQ(columnChars(8.43), 8);
    EXPECT_EQ(columnChars(-1), 0);
}
