#pragma once
// The node at which each item of a printed map was printed with its precedents below it.
// A drill map of a million cells looks an item up for half its nodes: the table is open
// addressed (linear probing, at most half full), so a look-up reads one slot, not a
// bucket and then a node elsewhere in memory. Its slots lie in memory straight from the
// system, which comes cleared, in huge pages once the table is big: first touches of
// fresh small pages cost more than the look-ups themselves on some hosts.

#include <cstddef>
#include <cstdint>

namespace kapp {

class PrintedItems {
public:
    PrintedItems() = default;
    ~PrintedItems();
    PrintedItems(const PrintedItems&) = delete;
    PrintedItems& operator=(const PrintedItems&) = delete;

    // The node the item was printed at, or 0 when it was not.
    uint64_t find(const void* item) const;
    // An item not added before, printed at the node (not 0).
    void add(const void* item, uint64_t node);
    // Starts reading the item's slot from memory: one of a big table's look-ups is a
    // wait for memory, which the printing of the node before the item can cover.
    void prefetch(const void* item) const
    {
        if (count_ != 0)
            __builtin_prefetch(slots_ + home(item));
    }
    std::size_t size() const { return count_; }

private:
    struct Slot {
        const void* item;  // null: a free slot
        uint64_t node;
    };
    static std::size_t bytesFor(std::size_t capacity);
    std::size_t home(const void* item) const;
    Slot& freeSlot(const void* item);
    void grow();

    Slot* slots_ = nullptr;
    std::size_t capacity_ = 0;  // a power of two
    std::size_t count_ = 0;
};

}  // namespace kapp
