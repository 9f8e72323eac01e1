#include "app/xlclient/printed_items.h"

#include "engine/model/huge_block.h"

#include <bit>

namespace kapp {

namespace {
constexpr std::size_t kFirstCapacity = 256;  // one small page of slots
constexpr std::size_t kPageBytes = 4096;
}  // namespace

std::size_t PrintedItems::bytesFor(std::size_t capacity) { return capacity * sizeof(Slot); }

PrintedItems::~PrintedItems()
{
    if (slots_)
        klv::unmapHugeBlock(slots_, bytesFor(capacity_));
}

std::size_t PrintedItems::home(const void* item) const
{
    // Items lie a hundred bytes and more apart, so the lowest bits say little; the
    // multiplication spreads the rest over the top bits, which the table's size takes.
    const uint64_t spread = (uint64_t(reinterpret_cast<std::uintptr_t>(item)) >> 4) * 0x9E3779B97F4A7C15ull;
    return std::size_t(spread >> (64 - std::countr_zero(capacity_)));
}

uint64_t PrintedItems::find(const void* item) const
{
    if (count_ == 0)
        return 0;
    for (std::size_t i = home(item);; i = (i + 1) & (capacity_ - 1)) {
        if (slots_[i].item == item)
            return slots_[i].node;
        if (!slots_[i].item)
            return 0;
    }
}

PrintedItems::Slot& PrintedItems::freeSlot(const void* item)
{
    std::size_t i = home(item);
    while (slots_[i].item)
        i = (i + 1) & (capacity_ - 1);
    return slots_[i];
}

void PrintedItems::add(const void* item, uint64_t node)
{
    if (2 * (count_ + 1) > capacity_)
        grow();
    freeSlot(item) = {item, node};
    ++count_;
}

void PrintedItems::grow()
{
    Slot* const old = slots_;
    const std::size_t oldCapacity = capacity_;
    capacity_ = old ? 2 * oldCapacity : kFirstCapacity;
    const std::size_t bytes = bytesFor(capacity_);
    const bool huge = bytes >= klv::kHugePageBytes;
    slots_ = static_cast<Slot*>(klv::mapAligned(bytes, huge ? klv::kHugePageBytes : kPageBytes, huge));
    for (std::size_t i = 0; i < oldCapacity; ++i)
        if (old[i].item)
            freeSlot(old[i].item) = old[i];
    if (old)
        klv::unmapHugeBlock(old, bytesFor(oldCapacity));
}

}  // namespace kapp
