#pragma once
// Free memory as the kernel reports it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace shell {

// Bytes of memory available to new allocations without swapping (MemAvailable of
// /proc/meminfo, or MemFree + Buffers + Cached on kernels without it); 0 when unknown.
uint64_t freeMemory();

// The same figure read from the text of /proc/meminfo; empty when it holds none.
std::optional<uint64_t> availableMemoryFromMeminfo(std::string_view meminfo);

}  // namespace shell
