#include "engine/model/part_list.h"
#include "engine/model/model_part.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

using namespace klv;

namespace {

// The list's items by their numbers (each item's Title).
std::vector<int> numbers(const PartList& list)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(std::stoi(list[i]->Title()));
    return out;
}

}  // namespace

// Lists held in place and lists that moved out to memory of their own keep their order
// through removals, and hold their items exactly as long as they list them.
TEST(PartListTest, KeepsOrderAndHoldsItsItemsWhileListed)
{
    struct Case {
        int size;
        std::size_t from, to;
        std::vector<int> left;
    };
    const std::vector<Case> cases = {
        {1, 0, 1, {}},
        {2, 1, 2, {1}},
        {2, 0, 1, {2}},
        {3, 1, 2, {1, 3}},           // moved out when the third came
        {5, 0, 3, {4, 5}},
        {5, 2, 5, {1, 2}},
        {9, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}},  // nothing to remove
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " items, [" << c.from << ", " << c.to << ")");
        std::vector<std::shared_ptr<ModelPart>> items;
        PartList list;
        for (int i = 1; i <= c.size; ++i) {
            items.push_back(std::make_shared<ModelPart>());
            items.back()->setTitle(std::to_string(i));
            list.push_back(items.back());
        }
        list.erase(c.from, c.to);
        EXPECT_EQ(numbers(list), c.left);
        for (int i = 1; i <= c.size; ++i) {
            const bool listed = std::find(c.left.begin(), c.left.end(), i) != c.left.end();
            EXPECT_EQ(items[i - 1].use_count(), listed ? 2 : 1) << i;
        }
        list.push_back(items.front());
        EXPECT_EQ(list.size(), c.left.size() + 1);
        list.clear();
        for (const auto& item : items)
            EXPECT_EQ(item.use_count(), 1);
    }
}

// A list longer than a chunk grows by chunks that never move: it keeps its order through
// removals across a chunk's edge, hands its items over whole, and lets every item go.
TEST(PartListTest, VeryLongListsKeepOrderAcrossChunks)
{
    std::vector<std::shared_ptr<ModelPart>> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(std::make_shared<ModelPart>());
    const std::size_t n = 2 * std::size_t(PartList::kChunk) + 5;
    PartList list;
    for (std::size_t i = 0; i < n; ++i)
        list.push_back(items[i % 3]);
    const std::size_t from = PartList::kChunk - 2, to = PartList::kChunk + 3;
    list.erase(from, to);
    ASSERT_EQ(list.size(), n - (to - from));
    auto misplaced = [&](const PartList& l) {
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < l.size(); ++i)
            wrong += l[i] != items[(i < from ? i : i + (to - from)) % 3];
        return wrong;
    };
    EXPECT_EQ(misplaced(list), 0u);

    PartList taken;
    taken.takeAll(list);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(misplaced(taken), 0u);
    long held = 0;
    for (const auto& item : items)
        held += item.use_count() - 1;
    EXPECT_EQ(held, static_cast<long>(taken.size()));
    list.push_back(items[0]);  // the emptied list is usable again
    EXPECT_EQ(list[0], items[0]);
    taken.clear();
    list.clear();
    for (const auto& item : items)
        EXPECT_EQ(item.use_count(), 1);
}
