#pragma once
// Memory for the items and precedent lists of one drill. A drill makes one item per
// cell it meets, hundreds of thousands of them, all alive until its result goes: taken
// one by one from the general heap, they cost most of a drill's time in first touches
// of fresh pages. An arena hands out blocks from large mappings instead (mappings of
// huge pages once the drill is big), reuses the blocks of items freed meanwhile, and
// gives its memory back when the last item made from it has gone. While a drill fills
// one huge page, the next is faulted in beside it (page_warmer.h).
//
// A drill's result owns the arena and makes it current while the drill runs
// (ItemArena::Use); ModelPart::make and makeList then take their objects from it. An
// arena holds itself alive while any block it gave is in use, so an item that outlives
// the result keeps its memory; each object's control block needs only a plain pointer
// to it. Outside a drill the objects come from the general heap.

#include "engine/model/page_warmer.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace klv {

class ItemArena : public std::enable_shared_from_this<ItemArena> {
public:
    // Blocks are aligned to this; an object that needs more comes from the general heap.
    static constexpr std::size_t kAlign = 8;
    // Larger blocks come from the general heap.
    static constexpr std::size_t kLargest = 2048;

    ItemArena() = default;
    ~ItemArena();
    ItemArena(const ItemArena&) = delete;
    ItemArena& operator=(const ItemArena&) = delete;

    void* allocate(std::size_t bytes);
    void deallocate(void* block, std::size_t bytes) noexcept;
    // Gives back a block to the arena it came from, found from the block's address.
    static void release(void* block, std::size_t bytes) noexcept;

    // The arena of the drill running on this thread, or null.
    static const std::shared_ptr<ItemArena>& current();

    // Makes an arena current for its lifetime (and the one before current again after).
    class Use {
    public:
        explicit Use(std::shared_ptr<ItemArena> arena);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        std::shared_ptr<ItemArena> previous_;
    };

private:
    struct Mapping {
        void* base;
        std::size_t size;
    };
    Mapping map(std::size_t atLeast);
    void newMapping(std::size_t atLeast);
    void newChunk();
    void warmAhead();

    std::mutex mutex_;
    std::size_t inUse_ = 0;            // blocks given and not yet given back
    std::shared_ptr<ItemArena> self_;  // held while inUse_ > 0 (when owned by a shared_ptr)
    std::vector<Mapping> mappings_;
    Mapping spare_{};  // the next mapping, made ahead of use
    char* next_ = nullptr;
    char* chunkEnd_ = nullptr;  // blocks never cross a chunk's end (see item_arena.cpp)
    char* end_ = nullptr;
    bool hugeMapping_ = false;
    std::unique_ptr<PageWarmer> warmer_;  // made for the first mapping of huge pages
    char* warming_ = nullptr;             // the huge page asked for last, until used
    std::size_t nextSize_ = std::size_t(256) << 10;
    void* freed_[kLargest / kAlign + 1] = {};  // freed blocks per size, each holding the next
};

// The standard allocator interface over the current arena, for makeInArena. It keeps no
// pointer to its arena (a block finds it from its own address), so that the control block
// of a shared object made with it is no larger than make_shared's.
template <class T>
class ArenaAllocator {
public:
    static_assert(alignof(T) <= ItemArena::kAlign && sizeof(T) <= ItemArena::kLargest);
    using value_type = T;
    ArenaAllocator() = default;
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>&)
    {
    }
    // Only while an arena is current.
    T* allocate(std::size_t n) { return static_cast<T*>(ItemArena::current()->allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { ItemArena::release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const ArenaAllocator<U>&) const
    {
        return true;
    }
};

// A new object from the current arena, when a drill is running, else from the heap.
template <class T, class... Args>
std::shared_ptr<T> makeInArena(Args&&... args)
{
    if (const auto& arena = ItemArena::current())
        return std::allocate_shared<T>(ArenaAllocator<T>(), std::forward<Args>(args)...);
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace klv
