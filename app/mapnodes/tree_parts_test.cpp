#include "app/mapnodes/map_nodes_test_support.h"

#include <automation/error.h>

using kapp::MapNode;
using kapp::MapTreeView;
using kapp::TreeParts;
using kapp::testing::MapNodesTest;

namespace {

int32_t errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const automation::AutomationError& e) {
        return e.number();
    }
    return 0;
}

std::string keysOf(const TreeParts& parts)
{
    std::string keys;
    for (const auto& p : parts.Items())
        keys += p->NodeKey() + " ";
    return keys;
}

class TreePartsTest : public MapNodesTest {
protected:
    // Root > R2 > (R2N1 > R2N1N1), R2N2; Root > R3; headings are placeholders.
    void build()
    {
        a1 = readPart("A1");
        map->add("", "Root", a1);
        map->add("Root", "R2", a1);
        map->add("R2", "R2N1", a1);
        map->add("R2N1", "R2N1N1", a1);
        map->add("R2", "R2N2", a1);
        map->add("Root", "R3", a1);
    }
    klv::ModelPartRef a1;
};

TEST_F(TreePartsTest, KeysIgnoreCaseInTheTreeAndTheCollection)
{
    build();
    auto& parts = map->Parts();
    EXPECT_EQ(parts.Item("root")->NodeKey(), "Root");
    EXPECT_EQ(parts.Item("r2n1N1")->NodeKey(), "R2N1N1");
    EXPECT_EQ(map->tree.Node("rOOT")->Key(), "Root");
    EXPECT_EQ(parts.find("R9"), nullptr);
    EXPECT_EQ(map->tree.Node("R9"), nullptr);

    // A part whose key differs only in case is refused as present already; so is the node.
    auto twin = std::make_shared<kapp::TreePart>(*map);
    twin->setNodeKey("r2");
    EXPECT_EQ(errorOf([&] { parts.Add(twin); }), automation::err::DuplicateKey);
    EXPECT_EQ(errorOf([&] { map->tree.Add(nullptr, "ROOT"); }), kapp::errNodeKeyNotUnique);
    EXPECT_EQ(errorOf([&] { map->tree.Add("nowhere", "X"); }), kapp::errNodeNotFound);
    EXPECT_EQ(errorOf([&] { parts.Item("R9"); }), automation::err::InvalidCall);
    EXPECT_EQ(errorOf([&] { parts.Remove("R9"); }), automation::err::InvalidCall);
    EXPECT_EQ(parts.Count(), 6);
    EXPECT_EQ(map->tree.Count(), 6);
}

TEST_F(TreePartsTest, RemovingANodeTakesTheEntriesBelowItWithIt)
{
    build();
    auto& parts = map->Parts();
    std::weak_ptr<kapp::TreePart> below = parts.Item("R2N1N1");
    auto kept = parts.Item("R2N1");  // a caller still holding a part of the removed branch

    parts.Remove("r2");
    EXPECT_EQ(keysOf(parts), "Root R3 ");
    EXPECT_EQ(map->tree.Count(), 2);
    EXPECT_EQ(map->tree.Node("R2N1"), nullptr);
    EXPECT_TRUE(below.expired());               // released, so no longer follows its item
    EXPECT_EQ(kept->AssociatedNode(), nullptr);  // forgets its node instead of dangling

    // The item's events reach only the parts still in the map.
    a1->setTitle("Renamed");
    EXPECT_EQ(map->text("R3").substr(0, 7), "Renamed");

    // A key freed that way can be used again (a later one-level drill numbers from 1 again).
    map->add("Root", "R2", a1);
    map->add("R2", "R2N1", a1);
    EXPECT_EQ(keysOf(parts), "Root R3 R2 R2N1 ");
}

TEST_F(TreePartsTest, ANodeGoneWithItsAncestorAndTheTreeClearedKeepNoEntries)
{
    build();
    auto& parts = map->Parts();
    // The node went with an ancestor by the tree's own removal: its entry went too, and
    // removing the entry by key now reports the missing key.
    EXPECT_TRUE(map->tree.Remove("R2N1"));
    EXPECT_EQ(keysOf(parts), "Root R2 R2N2 R3 ");
    EXPECT_FALSE(map->tree.Remove("R2N1N1"));

    // Releasing the collection leaves the tree without any node, also nodes without entries.
    map->tree.Add("Root", "Loose");
    map->parts.reset();
    EXPECT_EQ(map->tree.Count(), 0);
    EXPECT_EQ(map->tree.TopLevelCount(), 0);
}

TEST_F(TreePartsTest, ItemsKeepTheOrderOfAddingAndAReAddedKeyGoesLast)
{
    build();
    auto& parts = map->Parts();
    parts.Remove("R2N2");
    map->add("R2", "R2N2", a1);
    EXPECT_EQ(keysOf(parts), "Root R2 R2N1 R2N1N1 R3 R2N2 ");
    parts.Remove("R2N1");
    map->add("R2", "r2n1", a1);
    EXPECT_EQ(keysOf(parts), "Root R2 R3 R2N2 r2n1 ");
}

}  // namespace
