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
