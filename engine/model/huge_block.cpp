#include "engine/model/huge_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace klv {

void* mapAligned(std::size_t bytes, std::size_t alignment, bool hugePages)
{
    // Mapped one alignment longer than asked, then trimmed to the boundary.
    const std::size_t reserve = bytes + alignment;
    void* raw = ::mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    char* base = static_cast<char*>(raw);
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(base) + alignment - 1) & ~(alignment - 1));
    if (aligned > base)
        ::munmap(base, static_cast<std::size_t>(aligned - base));
    const std::size_t tail = reserve - static_cast<std::size_t>(aligned - base) - bytes;
    if (tail > 0)
        ::munmap(aligned + bytes, tail);
    if (hugePages)
        ::madvise(aligned, bytes, MADV_HUGEPAGE);  // a hint: small pages if refused
    return aligned;
}

void unmapHugeBlock(void* block, std::size_t bytes) noexcept { ::munmap(block, bytes); }

}  // namespace klv
