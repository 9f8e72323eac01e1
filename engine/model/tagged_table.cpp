#include "engine/model/tagged_table.h"

namespace klv {

namespace {

constexpr bool kTaggable = sizeof(std::uintptr_t) == 8 && sizeof(std::size_t) == 8;
constexpr int kTagShift = kTaggable ? 48 : 0;
constexpr std::uintptr_t kTagBits = kTaggable ? ~((std::uintptr_t(1) << kTagShift) - 1) : 0;

}  // namespace

// The tag is the top of the hash, never zero.
std::uintptr_t TaggedTable::tagOf(std::size_t hash) const
{
    return tagged_ ? (std::uintptr_t(hash >> kTagShift) | 1) << kTagShift : 0;
}

std::uintptr_t TaggedTable::entryOf(std::uintptr_t slot) const { return tagged_ ? slot & ~kTagBits : slot; }

bool TaggedTable::matches(std::uintptr_t slot, std::uintptr_t tag) const
{
    return !tagged_ || (slot & kTagBits) == tag;
}

void TaggedTable::dropTagsFor(std::uintptr_t entry)
{
    if (tagged_ && (entry & kTagBits))
        untag();
}

void TaggedTable::untag()
{
    for (std::uintptr_t& slot : slots_)
        slot &= ~kTagBits;
    tagged_ = false;
}

void TaggedTable::replace(std::size_t position, std::uintptr_t entry)
{
    dropTagsFor(entry);
    slots_[position] = entry | (slots_[position] & (tagged_ ? kTagBits : 0));
}

std::size_t TaggedTable::freeSlot(std::size_t hash) const
{
    std::size_t i = home(hash);
    while (slots_[i])
        i = next(i);
    return i;
}

}  // namespace klv
