#include "engine/model/item_arena.h"

#include "engine/model/model_part.h"
#include "engine/model/model_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace klv;

// Items made while an arena is current come from it and keep it alive: an item a client
// still holds stays whole after the result that owned the arena has gone.
TEST(ItemArenaTest, ItemsOutliveTheArenasOwnerAndUseNests)
{
    std::shared_ptr<ModelPart> kept;
    std::weak_ptr<ItemArena> watch;
    {
        auto arena = std::make_shared<ItemArena>();
        watch = arena;
        const ItemArena::Use use(arena);
        EXPECT_EQ(ItemArena::current(), arena);
        {
            const ItemArena::Use inner(std::make_shared<ItemArena>());
            EXPECT_NE(ItemArena::current(), arena);
        }
        EXPECT_EQ(ItemArena::current(), arena);
        for (int i = 0; i < 1000; ++i) {
            auto part = ModelPart::make(nullptr, "Range", "A" + std::to_string(i));
            auto list = makeInArena<ModelParts>();
            list->AddExisting(part);
            if (i == 500)
                kept = part;
        }
    }
    EXPECT_EQ(ItemArena::current(), nullptr);
    EXPECT_FALSE(watch.expired());  // held by the item still alive
    EXPECT_EQ(kept->AddressShort(), "A500");
    kept.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(ItemArenaTest, FreedBlocksAreReusedAndLargeOnesComeFromTheHeap)
{
    ItemArena arena;
    void* a = arena.allocate(100);
    void* b = arena.allocate(100);
    EXPECT_NE(a, b);
    arena.deallocate(a, 100);
    EXPECT_EQ(arena.allocate(100), a);
    void* large = arena.allocate(1 << 20);
    static_cast<char*>(large)[(1 << 20) - 1] = 1;
    arena.deallocate(large, 1 << 20);
    // Past the first mapping: blocks keep coming.
    for (int i = 0; i < 20000; ++i)
        static_cast<char*>(arena.allocate(752))[751] = 1;
}

// A freed object finds its arena from its own address: objects of two arenas made in turn,
// over many chunks and mappings, each go back to their own, which lives exactly as long
// as its last object.
TEST(ItemArenaTest, ObjectsGoBackToTheirOwnArena)
{
    std::vector<std::shared_ptr<ModelPart>> parts[2];
    std::weak_ptr<ItemArena> watch[2];
    {
        std::shared_ptr<ItemArena> arenas[2] = {std::make_shared<ItemArena>(), std::make_shared<ItemArena>()};
        for (int i = 0; i < 2; ++i)
            watch[i] = arenas[i];
        for (int i = 0; i < 20000; ++i) {
            const ItemArena::Use use(arenas[i % 2]);
            parts[i % 2].push_back(ModelPart::make(nullptr, "Range", "A" + std::to_string(i)));
        }
    }
    EXPECT_FALSE(watch[0].expired());
    EXPECT_FALSE(watch[1].expired());
    parts[0].pop_back();
    parts[0].erase(parts[0].begin(), parts[0].begin() + 5000);
    EXPECT_FALSE(watch[0].expired());
    parts[0].clear();
    EXPECT_TRUE(watch[0].expired());
    EXPECT_FALSE(watch[1].expired());
    EXPECT_EQ(parts[1].back()->AddressShort(), "A19999");
    parts[1].clear();
    EXPECT_TRUE(watch[1].expired());
}

// Past the first few mappings the arena has the next huge page faulted in while it fills
// one: every block keeps what was written to it, and the arena goes with the helper busy.
TEST(ItemArenaTest, BlocksOfHugePagesFaultedInAheadKeepTheirContents)
{
    auto arena = std::make_shared<ItemArena>();
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 12000; ++i) {
        auto* block = static_cast<unsigned char*>(arena->allocate(2000));
        std::fill(block, block + 2000, static_cast<unsigned char>(i * 7));
        blocks.push_back(block);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto written = static_cast<unsigned char>(i * 7);
        ASSERT_TRUE(std::all_of(blocks[i], blocks[i] + 2000, [&](unsigned char c) { return c == written; }))
            << "block " << i;
    }
    for (auto* block : blocks)
        arena->deallocate(block, 2000);
}
