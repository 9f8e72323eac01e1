#include "engine/model/tagged_table.h"

namespace klv {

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
