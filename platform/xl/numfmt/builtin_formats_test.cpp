#include "numfmt/builtin_formats.h"

#include "numfmt/number_format.h"

#include <gtest/gtest.h>

using namespace xl::numfmt;

TEST(BuiltinFormats, CodesAndIds) {
    EXPECT_EQ(builtinFormatCode(0), "General");
    EXPECT_EQ(builtinFormatCode(14), "m/d/yyyy");
    EXPECT_EQ(builtinFormatCode(22), "m/d/yyyy h:mm");
    EXPECT_EQ(builtinFormatCode(49), "@");
    EXPECT_EQ(builtinFormatCode(23), "");
    EXPECT_EQ(builtinFormatCode(164), "");
    EXPECT_EQ(builtinFormatId("0.00"), 2);
    EXPECT_EQ(builtinFormatId("[h]:mm:ss"), 46);
    EXPECT_EQ(builtinFormatId("0.000"), -1);
    for (int id = 0; id < kFirstCustomFormatId; ++id) {
        const std::string_view code = builtinFormatCode(id);
        if (code.empty()) continue;
        EXPECT_EQ(builtinFormatId(code), id);
        EXPECT_TRUE(NumberFormat(code).isValid()) << id;
    }
}

TEST(BuiltinFormats, RenderAsTheProgramShowsThem) {
    struct Row {
        int id;
        double value;
        const char* expected;
    };
    const Row rows[] = {
        {1, 2.5, "3"},           {2, 2.345, "2.35"},        {3, 1234.5, "1,235"},       {4, -1234.5, "-1,234.50"},
        {6, -1234, "($1,234)"},  {7, 1234.5, "$1,234.50 "}, {9, 0.125, "13%"},          {10, 0.125, "12.50%"},
        {11, 1234, "1.23E+03"},  {12, 1.75, "1 3/4"},       {13, 0.3, "  3/10"},         {14, 45000, "3/15/2023"},
        {15, 45000, "15-Mar-23"}, {16, 45000, "15-Mar"},    {17, 45000, "Mar-23"},      {18, 0.6, "2:24 PM"},
        {19, 0.6, "2:24:00 PM"}, {20, 0.6, "14:24"},        {21, 0.6, "14:24:00"},      {22, 45000.6, "3/15/2023 14:24"},
        {38, -5, "(5)"},         {39, 5, "5.00 "},          {40, -5, "(5.00)"},         {45, 0.6, "24:00"},
        {46, 1.6, "38:24:00"},   {47, 0.0123, "1742.7"},   {48, 12345, "12.3E+3"},     {49, 12.5, "12.5"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(NumberFormat::get(builtinFormatCode(r.id)).format(r.value), r.expected) << "id " << r.id;
}
