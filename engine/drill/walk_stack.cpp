#include "engine/drill/walk_stack.h"

#include <sys/mman.h>

namespace klv::walk_stack_detail {

void* mapBlock()
{
    void* block = ::mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    return block;
}

void unmapBlock(void* block) noexcept { ::munmap(block, kBlockBytes); }

}  // namespace klv::walk_stack_detail
