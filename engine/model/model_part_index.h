#pragma once
// The identity of items in collections, and an index over it.
//
// A cell of an open book is known by where it stands: its sheet, row and column (a
// CellKey), which costs nothing to make and little to compare. Every other item (a
// block of cells, a name, a series, a link, a cell of a book that is not open) is known
// by its key text, UniqueKey, compared without regard to case. A cell's key text is
// built only when someone asks for it.
//
// A long collection keeps two indexes: its cells in a CellIndex (cell_index.h), its
// other items in a ModelPartIndex, an open-addressed table keyed by key text.

#include "engine/model/tagged_table.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace klv {

class ModelPart;

struct CellKey {
    const void* sheet = nullptr;  // the host's data of the cell's sheet
    int32_t row = 0;
    int32_t column = 0;

    explicit operator bool() const { return sheet != nullptr; }
    bool operator==(const CellKey&) const = default;
};

class ModelPartIndex {
public:
    // The item under the key text (any letter case); null when there is none.
    const ModelPart* find(std::string_view text) const;
    // An item with a fixed key text, not present yet.
    void insert(const ModelPart* part);
    void erase(const ModelPart* part);
    std::size_t size() const { return table_.size(); }

private:
    TaggedTable table_;  // the items' addresses
};

}  // namespace klv
