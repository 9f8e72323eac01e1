#include "app/mapnodes/map_nodes_test_support.h"

using kapp::testing::MapNodesTest;

namespace {

// B1:B5 values; B6 a formula whose intelligent drilling kept only some of its
// precedents (its direct precedents) out of all of them.
class SiftingTest : public MapNodesTest {
protected:
    void SetUp() override
    {
        MapNodesTest::SetUp();
        for (int r = 1; r <= 5; ++r)
            sheet->Range("B" + std::to_string(r))->setValue(double(r * 10));
        sheet->Range("B6")->setFormula("=IF(B1>0,B2,B3+B4+B5)");
        item = readPart("B6");
        for (const char* a : {"B1", "B2", "B3", "B4", "B5"})
            all[a] = readPart(a);
    }
    // Intelligent drilling kept `direct` out of B1:B5 (null: kept nothing).
    void sift(std::vector<const char*> direct, bool keptAny = true)
    {
        auto allList = std::make_shared<klv::ModelParts>();
        for (const char* a : {"B1", "B2", "B3", "B4", "B5"})
            allList->AddExisting(all[a]);
        item->setAllPrecedents(allList);
        item->setIntelligentDrillingUsed(true);
        if (!keptAny) {
            item->setDirectPrecedents(nullptr);
            return;
        }
        auto directList = std::make_shared<klv::ModelParts>();
        for (const char* a : direct)
            directList->AddExisting(all[a]);
        item->setDirectPrecedents(directList);
    }
    std::string childKeys(const std::string& key) const
    {
        std::string keys;
        auto* node = map->tree.NodeAt(key);
        for (int i = 0; i < node->ChildCount(); ++i)
            keys += node->Child(i)->Key() + " ";
        return keys;
    }
    std::string entryKeys() const
    {
        std::string keys;
        for (const auto& p : map->Parts().Items())
            keys += p->NodeKey() + " ";
        return keys;
    }

    klv::ModelPartRef item;
    std::map<std::string, klv::ModelPartRef> all;
};

TEST_F(SiftingTest, ShowingAddsTheLeftOutPrecedentsAndHidingTakesThemAway)
{
    show(0, 1, 0, 0);
    sift({"B1", "B2"});
    map->add("", "Root", readPart("A1"));
    auto part = map->add("Root", "R3", item);
    map->add("R3", "R4", all["B2"]);
    map->add("R3", "R5", all["B1"]);
    EXPECT_EQ(part->IntelligentDrillingStatus(), 1);

    part->ApplyKeensifting(false);
    EXPECT_EQ(part->IntelligentDrillingStatus(), 2);
    EXPECT_TRUE(part->AllPrecedentsShown());
    // Keyed in the order of all precedents; the children then stand in the order of their texts.
    EXPECT_EQ(childKeys("R3"), "R5 R4 R3S0 R3S1 R3S2 ");
    EXPECT_EQ(map->text("R3S1"), " [B4] ");
    EXPECT_TRUE(map->tree.NodeAt("R3")->Expanded());
    EXPECT_EQ(map->Parts().Item("r3s2")->AssociatedCell(), all["B5"]);

    // Showing again adds nothing.
    part->ApplyKeensifting(false);
    EXPECT_EQ(map->Parts().Count(), 7);

    // A shown precedent drilled one level further goes with what is below it.
    map->add("R3S0", "R3S0N1", all["B1"]);
    part->ApplyKeensifting(true);
    EXPECT_EQ(part->IntelligentDrillingStatus(), 1);
    EXPECT_EQ(childKeys("R3"), "R5 R4 ");
    EXPECT_EQ(entryKeys(), "Root R3 R4 R5 ");
    part->ApplyKeensifting(true);  // nothing shown: nothing to do
    EXPECT_EQ(entryKeys(), "Root R3 R4 R5 ");

    // After hiding, showing brings the same keys back.
    part->ApplyKeensifting(false);
    EXPECT_EQ(entryKeys(), "Root R3 R4 R5 R3S0 R3S1 R3S2 ");
}

TEST_F(SiftingTest, AnItemThatKeptNoPrecedentShowsAllAndHidesEveryChild)
{
    sift({}, false);
    map->add("", "Root", item);
    auto root = map->Parts().Item("Root");
    root->ApplyKeensifting(false);
    EXPECT_EQ(childKeys("Root"), "RootS0 RootS1 RootS2 RootS3 RootS4 ");
    root->ApplyKeensifting(true);
    EXPECT_EQ(childKeys("Root"), "");
    EXPECT_EQ(entryKeys(), "Root ");
    // Without children, hiding only clears the flag.
    root->ApplyKeensifting(false);
    for (int i = 0; i < 5; ++i)
        map->Parts().Remove("RootS" + std::to_string(i));
    EXPECT_EQ(root->IntelligentDrillingStatus(), 2);
    root->ApplyKeensifting(true);
    EXPECT_EQ(root->IntelligentDrillingStatus(), 1);
}

TEST_F(SiftingTest, KeysDifferingOnlyInCaseCountAsShownAndNothingActsWithoutIntelligentDrilling)
{
    // The same cell of a closed book, met once as "Book.xlsx" and once as "BOOK.XLSX".
    auto unresolved = [](const char* book, const char* sheetName) {
        auto p = klv::ModelPart::make(nullptr, "Range", "A1");
        p->setWorkBookPath("/data");
        p->setWorkBookName(book);
        p->setWorkSheetName(sheetName);
        return p;
    };
    auto kept = unresolved("Book.xlsx", "Sheet1");
    auto twin = unresolved("BOOK.XLSX", "SHEET1");
    ASSERT_NE(kept->UniqueKey(), twin->UniqueKey());
    auto allList = std::make_shared<klv::ModelParts>();
    allList->AddExisting(twin);
    allList->AddExisting(all["B3"]);
    auto direct = std::make_shared<klv::ModelParts>();
    direct->AddExisting(kept);
    item->setAllPrecedents(allList);
    item->setDirectPrecedents(direct);
    item->setIntelligentDrillingUsed(true);

    map->add("", "Root", item);
    auto root = map->Parts().Item("Root");
    root->ApplyKeensifting(false);
    EXPECT_EQ(childKeys("Root"), "RootS0 ");
    EXPECT_EQ(map->Parts().Item("RootS0")->AssociatedCell(), all["B3"]);

    // Neither a placeholder nor an item without intelligent drilling changes.
    auto heading = map->add("Root", "hdGeneral", nullptr, "General");
    heading->ApplyKeensifting(false);
    EXPECT_EQ(heading->IntelligentDrillingStatus(), 0);
    auto plain = map->add("Root", "R9", all["B3"]);
    plain->ApplyKeensifting(false);
    EXPECT_EQ(plain->IntelligentDrillingStatus(), 0);
    EXPECT_FALSE(plain->HasChildren());
}

}  // namespace
