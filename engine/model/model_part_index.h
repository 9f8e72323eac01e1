#pragma once
// The identity of items in collections, and an index over it.
//
// A cell of an open book is known by where it stands: its sheet, row and column (a
// CellKey), which costs nothing to make and little to compare. Every other item (a
// block of cells, a name, a series, a link, a cell of a book that is not open) is known
// by its key text, UniqueKey, compared without regard to case. A cell's key text is
// built only when someone asks for it.
//
// ModelPartIndex is an open-addressed table of items, one slot a pointer, keyed either
// by cell or by key text: a long collection holds one of each. A slot also carries a
// few bits of its item's hash, so that a probe reads the item itself (a cache miss in
// a table of a million items) only when those bits match.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace klv {

class ModelPart;

struct CellKey {
    const void* sheet = nullptr;  // the host's data of the cell's sheet
    int32_t row = 0;
    int32_t column = 0;

    explicit operator bool() const { return sheet != nullptr; }
    bool operator==(const CellKey&) const = default;
    std::size_t hash() const;
};

class ModelPartIndex {
public:
    enum class By { Cell, Text };
    explicit ModelPartIndex(By by) : by_(by) {}

    // The item under the key; null when there is none.
    const ModelPart* find(const CellKey& key) const;
    const ModelPart* find(std::string_view text) const;
    // An item keyed as the index is (its cell, or a fixed key text) and not present yet.
    void insert(const ModelPart* part);
    void erase(const ModelPart* part);
    std::size_t size() const { return count_; }

private:
    std::size_t hashOf(const ModelPart* part) const;
    std::size_t home(std::size_t hash) const { return hash & (slots_.size() - 1); }
    // The slot at or after the item's home that is empty.
    std::size_t freeSlot(std::size_t hash) const;
    template <class Same>
    const ModelPart* lookUp(std::size_t hash, Same same) const;
    void grow();
    std::uintptr_t tagOf(std::size_t hash) const;
    const ModelPart* partOf(std::uintptr_t slot) const;
    void untag();

    By by_;
    bool tagged_ = true;
    std::vector<std::uintptr_t> slots_;  // tagged pointers; a power of two in size, at most half full
    std::size_t count_ = 0;
};

}  // namespace klv
