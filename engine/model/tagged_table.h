#pragma once
// An open-addressed table of pointers: linear probing, a power of two in size, at most
// half full, no tombstones. Its owner gives each entry's hash and says which entry it
// looks for; the table keeps the entries' places.
//
// A slot also keeps the top bits of its entry's hash in the address's top bits, which
// addresses of user memory leave clear on the 64-bit platforms we build for, so that a
// probe reads the entry itself (a cache miss in a big table) only when those bits match.
// Should an address ever need those bits, the table drops its tags and reads the entry
// at every probe.
//
// An entry is a nonzero address; its low bits are the owner's to use.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace klv {

class TaggedTable {
public:
    static constexpr std::size_t npos = ~std::size_t(0);

    std::size_t size() const { return count_; }
    // The position of the entry of this hash that `same(entry)` accepts; npos when none.
    template <class Same>
    std::size_t position(std::size_t hash, Same same) const;
    std::uintptr_t at(std::size_t position) const { return entryOf(slots_[position]); }
    // Puts another entry of the same hash in the entry's place.
    void replace(std::size_t position, std::uintptr_t entry);
    // An entry not present yet; `hashOf(entry)` gives any entry's hash when the table
    // moves entries about.
    template <class HashOf>
    void insert(std::uintptr_t entry, std::size_t hash, HashOf hashOf);
    template <class HashOf>
    void eraseAt(std::size_t position, HashOf hashOf);
    template <class Visit>
    void forEach(Visit visit) const
    {
        for (const std::uintptr_t slot : slots_)
            if (slot)
                visit(entryOf(slot));
    }

private:
    static constexpr bool kTaggable = sizeof(std::uintptr_t) == 8 && sizeof(std::size_t) == 8;
    static constexpr int kTagShift = kTaggable ? 48 : 0;
    static constexpr std::uintptr_t kTagBits = kTaggable ? ~((std::uintptr_t(1) << kTagShift) - 1) : 0;

    std::size_t home(std::size_t hash) const { return hash & (slots_.size() - 1); }
    std::size_t next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }
    // The tag is the top of the hash, never zero.
    std::uintptr_t tagOf(std::size_t hash) const
    {
        return tagged_ ? (std::uintptr_t(hash >> kTagShift) | 1) << kTagShift : 0;
    }
    std::uintptr_t entryOf(std::uintptr_t slot) const { return tagged_ ? slot & ~kTagBits : slot; }
    bool matches(std::uintptr_t slot, std::uintptr_t tag) const { return !tagged_ || (slot & kTagBits) == tag; }
    // Keeps the tags when it can: drops every tag when the entry's address needs their bits.
    void dropTagsFor(std::uintptr_t entry);
    void untag();
    // The slot at or after the hash's home that is empty.
    std::size_t freeSlot(std::size_t hash) const;
    // One more slot's worth of room, keeping the table at most half full.
    template <class HashOf>
    void makeRoom(HashOf hashOf);

    bool tagged_ = true;
    std::vector<std::uintptr_t> slots_;  // entries with their tags; 0 is an empty slot
    std::size_t count_ = 0;
};

template <class Same>
std::size_t TaggedTable::position(std::size_t hash, Same same) const
{
    if (count_ == 0)
        return npos;
    const std::uintptr_t tag = tagOf(hash);
    for (std::size_t i = home(hash);; i = next(i)) {
        const std::uintptr_t slot = slots_[i];
        if (!slot)
            return npos;
        if (matches(slot, tag) && same(entryOf(slot)))
            return i;
    }
}

template <class HashOf>
void TaggedTable::makeRoom(HashOf hashOf)
{
    if (2 * (count_ + 1) <= slots_.size())
        return;
    std::vector<std::uintptr_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), 0);
    for (const std::uintptr_t slot : old)
        if (slot)
            slots_[freeSlot(hashOf(entryOf(slot)))] = slot;
}

template <class HashOf>
void TaggedTable::insert(std::uintptr_t entry, std::size_t hash, HashOf hashOf)
{
    dropTagsFor(entry);
    makeRoom(hashOf);
    slots_[freeSlot(hash)] = entry | tagOf(hash);
    ++count_;
}

template <class HashOf>
void TaggedTable::eraseAt(std::size_t position, HashOf hashOf)
{
    // Without tombstones: the entries after the hole that would no longer be found past
    // it move back into it.
    std::size_t i = position;
    slots_[i] = 0;
    --count_;
    for (std::size_t j = next(i); slots_[j]; j = next(j)) {
        const std::size_t want = home(hashOf(entryOf(slots_[j])));
        // Does `want` lie cyclically in (i, j]? Then the entry stays where it is.
        const bool stays = i < j ? (want > i && want <= j) : (want > i || want <= j);
        if (!stays) {
            slots_[i] = slots_[j];
            slots_[j] = 0;
            i = j;
        }
    }
}

}  // namespace klv
