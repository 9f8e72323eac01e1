#include "engine/model/item_arena.h"

#include "engine/model/huge_block.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace klv {

namespace {

constexpr std::size_t kHugePage = kHugePageBytes;
constexpr std::size_t kLargestMapping = std::size_t(64) << 20;
// Mappings are cut into chunks aligned on their size, each starting with a pointer to its
// arena: a block's arena is the one named at the start of the chunk the block lies in.
constexpr std::size_t kChunk = std::size_t(256) << 10;

ItemArena*& arenaOfChunk(void* chunk) { return *static_cast<ItemArena**>(chunk); }

thread_local std::shared_ptr<ItemArena> currentArena;

}  // namespace

ItemArena::~ItemArena()
{
    warmer_.reset();  // done with its pages before they go
    for (const auto& m : mappings_)
        ::munmap(m.base, m.size);
}

const std::shared_ptr<ItemArena>& ItemArena::current() { return currentArena; }

ItemArena::Use::Use(std::shared_ptr<ItemArena> arena) : previous_(std::move(currentArena))
{
    currentArena = std::move(arena);
}

ItemArena::Use::~Use() { currentArena = std::move(previous_); }

void ItemArena::newMapping(std::size_t atLeast)
{
    if (!spare_.base || spare_.size < atLeast)
        spare_ = map(atLeast);
    next_ = chunkEnd_ = static_cast<char*>(spare_.base);
    end_ = next_ + spare_.size;
    hugeMapping_ = spare_.size >= 2 * kHugePage;
    spare_ = {};
}

ItemArena::Mapping ItemArena::map(std::size_t atLeast)
{
    std::size_t size = nextSize_;
    while (size < atLeast)
        size *= 2;
    if (nextSize_ < kLargestMapping)
        nextSize_ *= 2;
    // Mappings of a few huge pages or more start on a huge-page boundary and ask for huge
    // pages: one fault then brings 2 MB instead of 4 KB. Any other starts on a chunk's.
    const bool huge = size >= 2 * kHugePage;
    const std::size_t alignment = huge ? kHugePage : kChunk;
    char* base = static_cast<char*>(mapAligned(size, alignment, huge));
    try {
        mappings_.push_back({base, size});
    } catch (...) {
        ::munmap(base, size);
        throw;
    }
    return mappings_.back();
}

void ItemArena::newChunk()
{
    if (chunkEnd_ == end_)
        newMapping(kChunk);
    warmAhead();
    arenaOfChunk(chunkEnd_) = this;
    next_ = chunkEnd_ + kAlign;
    chunkEnd_ += kChunk;
}

// Called as the chunk at chunkEnd_ comes into use. Its huge page, if it was asked for, must
// be done first; the chunk that starts a huge page asks for the next one, which for the
// mapping's last page is the first of the next mapping, made now.
void ItemArena::warmAhead()
{
    if (!hugeMapping_)
        return;
    char* const page = chunkEnd_;
    if (warming_ && page >= warming_ && page < warming_ + kHugePage) {
        warmer_->settle();
        warming_ = nullptr;
    }
    if (reinterpret_cast<std::uintptr_t>(page) % kHugePage != 0)
        return;
    char* next = page + kHugePage;
    if (next == end_) {
        spare_ = map(kChunk);
        next = static_cast<char*>(spare_.base);
    }
    if (!warmer_)
        warmer_ = std::make_unique<PageWarmer>();
    warming_ = next;
    warmer_->warm(warming_, warming_ + kHugePage);
}

void* ItemArena::allocate(std::size_t bytes)
{
    const std::size_t size = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (size > kLargest || size == 0)
        return ::operator new(bytes);
    std::lock_guard lock(mutex_);
    if (inUse_++ == 0)
        self_ = weak_from_this().lock();
    void*& freed = freed_[size / kAlign];
    if (freed) {
        void* block = freed;
        freed = *static_cast<void**>(block);
        return block;
    }
    if (static_cast<std::size_t>(chunkEnd_ - next_) < size)
        newChunk();
    void* block = next_;
    next_ += size;
    return block;
}

void ItemArena::deallocate(void* block, std::size_t bytes) noexcept
{
    const std::size_t size = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (size > kLargest || size == 0) {
        ::operator delete(block);
        return;
    }
    std::shared_ptr<ItemArena> last;  // the arena's own hold, let go once unlocked
    {
        std::lock_guard lock(mutex_);
        void*& freed = freed_[size / kAlign];
        *static_cast<void**>(block) = freed;
        freed = block;
        if (--inUse_ == 0)
            last = std::move(self_);
    }
}

void ItemArena::release(void* block, std::size_t bytes) noexcept
{
    const std::size_t size = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (size > kLargest || size == 0) {
        ::operator delete(block);
        return;
    }
    void* chunk = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(block) & ~(kChunk - 1));
    arenaOfChunk(chunk)->deallocate(block, bytes);
}

}  // namespace klv
