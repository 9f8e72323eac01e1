#pragma once
// A cell's address as a relative A1 reference writes it ("C2"), for callers that write
// many of them into buffers of their own.

#include <cstddef>
#include <cstdint>

namespace xl {

// Room for any row and column's address.
inline constexpr std::size_t kCellAddressRoom = 24;

// Writes the address of the cell at `row` and `column` (both from 1) at `out`, which has
// room for kCellAddressRoom characters; returns the end of what it wrote.
char* putCellAddress(char* out, int32_t row, int32_t column);

}  // namespace xl
