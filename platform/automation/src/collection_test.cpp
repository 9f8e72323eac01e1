#include "automation/collection.h"

#include <gtest/gtest.h>

using namespace automation;

TEST(KeyedCollection, KeysIgnoreCaseAndKeepOrder)
{
    KeyedCollection<int> c;
    EXPECT_TRUE(c.add("Sheet1!A1", 1));
    EXPECT_TRUE(c.add("Ünïcode", 2));
    EXPECT_TRUE(c.add("b", 3));
    EXPECT_FALSE(c.add("SHEET1!a1", 9));  // duplicate, ignored
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Item("sheet1!A1"), 1);
    EXPECT_EQ(c.Item("üNÏCODE"), 2);
    EXPECT_EQ(c.Item(3), 3);
    EXPECT_EQ(c.keyAt(1), "Sheet1!A1");
    EXPECT_EQ(c.find("missing"), nullptr);
    EXPECT_THROW(c.Add("B", 4), AutomationError);
    EXPECT_THROW(c.Item(4), AutomationError);
}

TEST(KeyedCollection, RemovalKeepsTheIndexRight)
{
    KeyedCollection<int> c;
    for (int i = 0; i < 100; ++i)
        c.add("k" + std::to_string(i), i);
    // Removing while walking by position, as callers do.
    for (int32_t i = c.Count(); i >= 1; --i)
        if (c.Item(i) % 2 == 0)
            c.Remove(i);
    EXPECT_EQ(c.Count(), 50);
    EXPECT_EQ(c.Item("K51"), 51);
    EXPECT_FALSE(c.contains("k50"));
    EXPECT_TRUE(c.remove("K99"));
    EXPECT_EQ(c.Item(c.Count()), 97);
}
