#pragma once
// Memory for the items and precedent lists of one drill. A drill makes one item per
// cell it meets, hundreds of thousands of them, all alive until its result goes: taken
// one by one from the general heap, they cost most of a drill's time in first touches
// of fresh pages. An arena hands out blocks from large mappings instead (mappings of
// huge pages once the drill is big), reuses the blocks of items freed meanwhile, and
// gives its memory back when the last item made from it has gone.
//
// A drill's result owns the arena and makes it current while the drill runs
// (ItemArena::Use); ModelPart::make and makeList then take their objects from it. An
// arena holds itself alive while any block it gave is in use, so an item that outlives
// the result keeps its memory; each object's control block needs only a plain pointer
// to it. Outside a drill the objects come from the general heap.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace klv {

class ItemArena : public std::enable_shared_from_this<ItemArena> {
public:
    ItemArena() = default;
    ~ItemArena();
    ItemArena(const ItemArena&) = delete;
    ItemArena& operator=(const ItemArena&) = delete;

    void* allocate(std::size_t bytes);
    void deallocate(void* block, std::size_t bytes) noexcept;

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
    static constexpr std::size_t kAlign = 16;
    static constexpr std::size_t kLargest = 2048;  // larger blocks come from the general heap
    void newMapping(std::size_t atLeast);

    std::mutex mutex_;
    std::size_t inUse_ = 0;            // blocks given and not yet given back
    std::shared_ptr<ItemArena> self_;  // held while inUse_ > 0 (when owned by a shared_ptr)
    struct Mapping {
        void* base;
        std::size_t size;
    };
    std::vector<Mapping> mappings_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t nextSize_ = std::size_t(256) << 10;
    void* freed_[kLargest / kAlign + 1] = {};  // freed blocks per size, each holding the next
};

// The standard allocator interface over an arena (or over the general heap when it has none).
template <class T>
class ArenaAllocator {
public:
    using value_type = T;
    explicit ArenaAllocator(ItemArena* arena) : arena_(arena) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) : arena_(other.arena())
    {
    }
    T* allocate(std::size_t n)
    {
        return static_cast<T*>(arena_ ? arena_->allocate(n * sizeof(T)) : ::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (arena_)
            arena_->deallocate(p, n * sizeof(T));
        else
            ::operator delete(p);
    }
    ItemArena* arena() const { return arena_; }
    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const
    {
        return arena_ == other.arena();
    }

private:
    ItemArena* arena_;  // alive while it has blocks in use (see ItemArena)
};

// A new object from the current arena, when a drill is running, else from the heap.
template <class T, class... Args>
std::shared_ptr<T> makeInArena(Args&&... args)
{
    if (const auto& arena = ItemArena::current())
        return std::allocate_shared<T>(ArenaAllocator<T>(arena.get()), std::forward<Args>(args)...);
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace klv
