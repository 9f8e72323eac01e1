#include "engine/model/model_part_index.h"

#include "engine/model/model_part.h"

#include <automation/text.h>

namespace klv {

namespace {

// A slot is the item's address with a tag in its top bits, which addresses of user
// memory leave clear on the 64-bit platforms we build for. The tag is the top of the
// hash, never zero. Should an address ever need those bits, the index drops its tags
// and reads the item at every probe.
constexpr bool kTaggable = sizeof(std::uintptr_t) == 8 && sizeof(std::size_t) == 8;
constexpr int kTagShift = kTaggable ? 48 : 0;
constexpr std::uintptr_t kTagBits = kTaggable ? ~((std::uintptr_t(1) << kTagShift) - 1) : 0;

std::uintptr_t address(const ModelPart* part) { return reinterpret_cast<std::uintptr_t>(part); }

}  // namespace

std::uintptr_t ModelPartIndex::tagOf(std::size_t hash) const
{
    return tagged_ ? (std::uintptr_t(hash >> kTagShift) | 1) << kTagShift : 0;
}

const ModelPart* ModelPartIndex::partOf(std::uintptr_t slot) const
{
    return reinterpret_cast<const ModelPart*>(tagged_ ? slot & ~kTagBits : slot);
}

void ModelPartIndex::untag()
{
    for (std::uintptr_t& slot : slots_)
        slot &= ~kTagBits;
    tagged_ = false;
}

std::size_t CellKey::hash() const
{
    auto h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(sheet));
    h ^= (uint64_t(uint32_t(row)) << 20) ^ uint64_t(uint32_t(column));
    // A multiplicative mix spreads neighbouring cells over the table.
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

std::size_t ModelPartIndex::hashOf(const ModelPart* part) const
{
    return by_ == By::Cell ? part->cellKey().hash() : automation::FoldedHash{}(part->fixedKey());
}

template <class Same>
const ModelPart* ModelPartIndex::lookUp(std::size_t hash, Same same) const
{
    if (count_ == 0)
        return nullptr;
    const std::uintptr_t tag = tagOf(hash);
    for (std::size_t i = home(hash);; i = home(i + 1)) {
        const std::uintptr_t slot = slots_[i];
        if (!slot)
            return nullptr;
        if ((!tagged_ || (slot & kTagBits) == tag) && same(*partOf(slot)))
            return partOf(slot);
    }
}

const ModelPart* ModelPartIndex::find(const CellKey& key) const
{
    return lookUp(key.hash(), [&](const ModelPart& p) { return p.cellKey() == key; });
}

const ModelPart* ModelPartIndex::find(std::string_view text) const
{
    return lookUp(automation::FoldedHash{}(text),
                  [&](const ModelPart& p) { return automation::equalsNoCase(p.fixedKey(), text); });
}

std::size_t ModelPartIndex::freeSlot(std::size_t hash) const
{
    std::size_t i = home(hash);
    while (slots_[i])
        i = home(i + 1);
    return i;
}

void ModelPartIndex::insert(const ModelPart* part)
{
    if (tagged_ && (address(part) & kTagBits))
        untag();
    if (2 * (count_ + 1) > slots_.size())
        grow();
    const std::size_t hash = hashOf(part);
    slots_[freeSlot(hash)] = address(part) | tagOf(hash);
    ++count_;
}

void ModelPartIndex::erase(const ModelPart* part)
{
    if (count_ == 0)
        return;
    std::size_t i = home(hashOf(part));
    while (partOf(slots_[i]) != part) {
        if (!slots_[i])
            return;
        i = home(i + 1);
    }
    // Linear probing without tombstones: the entries after the hole that would no
    // longer be found past it move back into it.
    slots_[i] = 0;
    --count_;
    for (std::size_t j = home(i + 1); slots_[j]; j = home(j + 1)) {
        const std::size_t want = home(hashOf(partOf(slots_[j])));
        // Does `want` lie cyclically in (i, j]? Then the entry stays where it is.
        const bool stays = i < j ? (want > i && want <= j) : (want > i || want <= j);
        if (!stays) {
            slots_[i] = slots_[j];
            slots_[j] = 0;
            i = j;
        }
    }
}

void ModelPartIndex::grow()
{
    std::vector<std::uintptr_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), 0);
    for (const std::uintptr_t slot : old)
        if (slot)
            slots_[freeSlot(hashOf(partOf(slot)))] = slot;
}

}  // namespace klv
