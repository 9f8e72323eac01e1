#include "engine/drill/walk_stack.h"

#include <cstdint>

#include <sys/mman.h>

namespace klv::walk_stack_detail {

// A block after the first is one huge page where the system gives them: one fault for
// its first touch instead of one per small page, each of which costs about as much as
// the whole huge page costs to clear. The first stays in small pages, so that a short
// walk keeps only what it touches. Mapped twice as large, then cut down to the aligned block.
void* mapBlock(bool huge)
{
    void* raw = ::mmap(nullptr, 2 * kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kBlockBytes - 1) & ~std::uintptr_t(kBlockBytes - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    if (const std::uintptr_t tail = start + 2 * kBlockBytes - (aligned + kBlockBytes); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + kBlockBytes), tail);
    void* block = reinterpret_cast<void*>(aligned);
    if (huge)
        ::madvise(block, kBlockBytes, MADV_HUGEPAGE);  // a hint: small pages if refused
    return block;
}

void unmapBlock(void* block) noexcept { ::munmap(block, kBlockBytes); }

}  // namespace klv::walk_stack_detail
