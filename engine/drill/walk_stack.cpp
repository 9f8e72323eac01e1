#include "engine/drill/walk_stack.h"

#include "engine/model/huge_block.h"

#include <cstdint>

#include <sys/mman.h>

namespace klv::walk_stack_detail {

// A block after the first is one huge page where the system gives them: one fault for
// its first touch instead of one per small page, each of which costs about as much as
// the whole huge page costs to clear. The first stays in small pages, so that a short
// walk keeps only what it touches.
void* mapBlock(bool huge) { return mapAligned(kBlockBytes, kBlockBytes, huge); }

void unmapBlock(void* block) noexcept { ::munmap(block, kBlockBytes); }

}  // namespace klv::walk_stack_detail
