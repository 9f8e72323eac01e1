#include "automation/text.h"

#include <gtest/gtest.h>

using namespace automation;

TEST(Text, CaseWithoutRegardToCase)
{
    EXPECT_TRUE(equalsNoCase("Sheet1", "SHEET1"));
    EXPECT_TRUE(equalsNoCase("Größe", "GRÖSSE") == false);  // simple case mapping, as the platform's keys
    EXPECT_TRUE(equalsNoCase("Ärger", "äRGER"));
    EXPECT_FALSE(equalsNoCase("a", "ab"));
    EXPECT_EQ(toUpper("abc é"), "ABC É");
    EXPECT_EQ(toLower("ABC É"), "abc é");
    EXPECT_LT(compareNoCase("apple", "Banana"), 0);
    EXPECT_EQ(charCount("é1"), 2u);
    EXPECT_EQ(FoldedHash{}("ÉtÉ"), FoldedHash{}("été"));
}
