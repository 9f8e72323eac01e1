#include "automation/collection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

TEST(KeyedCollection, RemovalsByKeyThenWalkAndPositions)
{
    KeyedCollection<std::shared_ptr<int>> c;
    auto watched = std::make_shared<int>(7);
    std::weak_ptr<int> released = watched;
    for (int i = 0; i < 10; ++i)
        c.add("k" + std::to_string(i), i == 7 ? std::move(watched) : std::make_shared<int>(i));
    for (const char* k : {"K7", "k0", "k8", "K3"})
        EXPECT_TRUE(c.remove(k));
    EXPECT_TRUE(released.expired());  // a removed item is let go at once
    EXPECT_FALSE(c.remove("k7"));
    EXPECT_EQ(c.Count(), 6);
    EXPECT_EQ(*c.Item("K9"), 9);  // found by key across the gaps
    std::string order;
    for (const auto& e : c)
        order += e.key + " ";
    EXPECT_EQ(order, "k1 k2 k4 k5 k6 k9 ");
    EXPECT_EQ(*c.Item(3), 4);
    EXPECT_EQ(c.keyAt(6), "k9");
    c.add("k0", std::make_shared<int>(0));  // a re-added key goes last
    c.Remove(1);
    EXPECT_EQ(c.keyAt(c.Count()), "k0");
    EXPECT_EQ(*c.Item("K2"), 2);
}
