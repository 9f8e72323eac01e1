#pragma once
// Blocks of memory straight from the system, each on a huge-page boundary and asking for
// huge pages: touching such a block costs one page fault per 2 MB instead of one per
// 4 KB, and its memory goes back to the system as soon as it is freed. For the few big
// arrays a drill of a big model fills (its long lists).

#include <cstddef>

namespace klv {

constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// A block of `bytes` (a multiple of `alignment`, a power of two) starting on a multiple of
// `alignment`, asking for huge pages if `hugePages`; throws std::bad_alloc.
void* mapAligned(std::size_t bytes, std::size_t alignment, bool hugePages);
// A block of `bytes` (a multiple of kHugePageBytes) on a huge-page boundary, in huge pages.
inline void* mapHugeBlock(std::size_t bytes) { return mapAligned(bytes, kHugePageBytes, true); }
void unmapHugeBlock(void* block, std::size_t bytes) noexcept;

}  // namespace klv
