// The table of items printed with their precedents: every item added is found at its
// node through the table's growths, and an item not added is not, among addresses as a
// drill's arena hands them out (evenly spaced) and as the general heap does.

#include "app/xlclient/printed_items.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using kapp::PrintedItems;

const void* address(std::uintptr_t a) { return reinterpret_cast<const void*>(a); }

TEST(PrintedItems, EveryItemAddedIsFoundAtItsNodeAndNoOtherIs)
{
    std::mt19937_64 random(7);
    struct Case {
        const char* name;
        std::vector<std::uintptr_t> items;
    };
    std::vector<Case> cases{{"arena", {}}, {"heap", {}}, {"one page apart", {}}};
    for (std::uintptr_t i = 0; i < 200'000; ++i)
        cases[0].items.push_back(0x7f0000000000 + 128 * i);
    for (int i = 0; i < 50'000; ++i)
        cases[1].items.push_back((random() & 0x7fffffffff0) | 0x10);
    // Addresses whose low bits all agree, which a table keyed by them alone would pile up.
    for (std::uintptr_t i = 0; i < 5'000; ++i)
        cases[2].items.push_back(0x500000000000 + (i << 21));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintedItems printed;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            ASSERT_EQ(printed.find(address(c.items[i])), 0u) << i;
            printed.add(address(c.items[i]), i + 1);
        }
        EXPECT_EQ(printed.size(), c.items.size());
        for (std::size_t i = 0; i < c.items.size(); ++i)
            ASSERT_EQ(printed.find(address(c.items[i])), i + 1) << i;
        EXPECT_EQ(printed.find(address(8)), 0u);
        EXPECT_EQ(printed.find(address(c.items.back() + 8)), 0u);
    }
    EXPECT_EQ(PrintedItems().find(address(16)), 0u);
}

}  // namespace
