#pragma once
// An index of cells by where they stand (CellKey), for long collections.
//
// A drill meets cells in runs: a formula copied down a column refers to its neighbours,
// so the next cell looked up is nearly always next to the last one. The index keeps
// neighbouring cells together: the cells of 64 rows of one column of a sheet share a
// page, found through a small table of pages, so that a run of lookups reads one page
// again and again instead of one random place of a big table per cell, and the table
// grows by moving pages, never reading the cells again.
//
// A cell that is alone in its 64 rows takes no page: the table holds the cell itself
// until a neighbour comes. A page holds just as many slots as it has cells (rounded up
// to a power of two), so a sparse column costs little more than a table of cells.

#include "engine/model/model_part_index.h"
#include "engine/model/tagged_table.h"

#include <cstddef>
#include <cstdint>

namespace klv {

class ModelPart;

class CellIndex {
public:
    CellIndex() = default;
    ~CellIndex();
    CellIndex(const CellIndex&) = delete;
    CellIndex& operator=(const CellIndex&) = delete;

    // The item of the cell; null when there is none.
    const ModelPart* find(const CellKey& key) const;
    // An item keyed by its cell, and no item of that cell present yet.
    void insert(const ModelPart* part);
    void erase(const ModelPart* part);
    std::size_t size() const { return count_; }

private:
    struct Page;
    // The rows of one column of a sheet that share a page.
    struct PageKey {
        const void* sheet = nullptr;
        int32_t column = 0;
        uint32_t number = 0;

        static PageKey of(const CellKey& key);
        bool operator==(const PageKey&) const = default;
        std::size_t hash() const;
    };
    // An entry's page key: a page's own, or that of a lone cell's item.
    static PageKey keyOf(std::uintptr_t entry);
    static std::size_t hashOf(std::uintptr_t entry);
    // The position of the entry of the page's rows, or TaggedTable::npos.
    std::size_t positionOf(const PageKey& page) const;

    TaggedTable table_;  // cells alone in their rows, and pages, by their page's key
    std::size_t count_ = 0;
    // The page last found and the position of its entry, until entries move: a drill
    // looks a cell up and then adds it, and its next cell is most often in that page.
    mutable PageKey lastPage_;
    mutable std::size_t lastAt_ = TaggedTable::npos;
};

}  // namespace klv
