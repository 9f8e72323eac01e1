#include "engine/model/cell_index.h"

#include "engine/model/model_part.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <new>

namespace klv {

namespace {

constexpr int kPageBits = 6;
constexpr uint32_t kRowsPerPage = uint32_t(1) << kPageBits;
constexpr int kFullPageLog = kPageBits;  // a page of every row: 2^6 slots
// An entry with its low bit set is a page; one without is a cell's item (both are
// aligned to at least 8 bytes).
constexpr std::uintptr_t kPageMark = 1;

}  // namespace

CellIndex::PageKey CellIndex::PageKey::of(const CellKey& key)
{
    return {key.sheet, key.column, uint32_t(key.row) >> kPageBits};
}

std::size_t CellIndex::PageKey::hash() const
{
    auto h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(sheet));
    h ^= (uint64_t(number) << 20) ^ uint64_t(uint32_t(column));
    h *= 0x9E3779B97F4A7C15ull;  // spreads neighbouring pages over the table
    return static_cast<std::size_t>(h ^ (h >> 29));
}

namespace {

uint32_t rowInPage(const CellKey& key) { return uint32_t(key.row) & (kRowsPerPage - 1); }

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
bool isPage(std::uintptr_t entry) { return entry & kPageMark; }
const ModelPart* partAt(std::uintptr_t entry) { return reinterpret_cast<const ModelPart*>(entry); }

// The number of bits set, inline: std::popcount is a library call on the baseline
// processors we build for.
uint32_t bitCount(uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<uint32_t>((x * 0x0101010101010101ull) >> 56);
}

}  // namespace

// A page's cells with a bit per row for those present. A page of every row's slot holds
// each cell in its row's slot; a smaller one holds its cells in row order, a cell's slot
// being the number of cells above it in the page.
struct CellIndex::Page {
    const void* sheet;
    int32_t column;
    uint32_t number : 32 - kPageBits;
    uint32_t capacityLog : kPageBits;
    uint64_t rows = 0;

    static Page* make(const PageKey& key, uint32_t capacityLog)
    {
        void* memory = ::operator new(sizeof(Page) + (std::size_t(1) << capacityLog) * sizeof(const ModelPart*));
        return new (memory) Page{key.sheet, key.column, key.number, capacityLog};
    }
    static void destroy(Page* page) { ::operator delete(page); }
    static Page* at(std::uintptr_t entry) { return reinterpret_cast<Page*>(entry & ~kPageMark); }
    std::uintptr_t entry() const { return address(this) | kPageMark; }

    PageKey key() const { return {sheet, column, number}; }
    const ModelPart** items() { return reinterpret_cast<const ModelPart**>(this + 1); }
    bool full() const { return capacityLog == kFullPageLog; }
    uint32_t count() const { return bitCount(rows); }
    bool has(uint32_t row) const { return (rows >> row) & 1; }
    uint32_t slot(uint32_t row) const
    {
        return full() ? row : bitCount(rows & ((uint64_t(1) << row) - 1));
    }
    // This page, or a bigger copy of it (this one freed), with room for one more cell.
    Page* roomForOne()
    {
        if (full() || count() < (uint32_t(1) << capacityLog))
            return this;
        Page* bigger = make(key(), capacityLog + 1);
        bigger->rows = rows;
        if (bigger->full()) {
            for (uint64_t left = rows; left; left &= left - 1) {
                const auto row = static_cast<uint32_t>(std::countr_zero(left));
                bigger->items()[row] = items()[slot(row)];
            }
        } else {
            std::memcpy(bigger->items(), items(), count() * sizeof(const ModelPart*));
        }
        destroy(this);
        return bigger;
    }
    void add(uint32_t row, const ModelPart* part)
    {
        const uint32_t at = slot(row);
        if (!full())
            for (uint32_t i = count(); i > at; --i)
                items()[i] = items()[i - 1];
        items()[at] = part;
        rows |= uint64_t(1) << row;
    }
    void remove(uint32_t row)
    {
        const uint32_t at = slot(row);
        if (!full())
            for (uint32_t i = at + 1, n = count(); i < n; ++i)
                items()[i - 1] = items()[i];
        rows &= ~(uint64_t(1) << row);
    }
    // The item of a page of one cell.
    const ModelPart* only() { return items()[slot(static_cast<uint32_t>(std::countr_zero(rows)))]; }
};

CellIndex::PageKey CellIndex::keyOf(std::uintptr_t entry)
{
    return isPage(entry) ? Page::at(entry)->key() : PageKey::of(partAt(entry)->cellKey());
}

std::size_t CellIndex::hashOf(std::uintptr_t entry) { return keyOf(entry).hash(); }

std::size_t CellIndex::positionOf(const PageKey& page) const
{
    if (lastAt_ != TaggedTable::npos && page == lastPage_)
        return lastAt_;
    const std::size_t at = table_.position(page.hash(), [&](std::uintptr_t entry) { return keyOf(entry) == page; });
    if (at != TaggedTable::npos) {
        lastPage_ = page;
        lastAt_ = at;
    }
    return at;
}

CellIndex::~CellIndex()
{
    table_.forEach([](std::uintptr_t entry) {
        if (isPage(entry))
            Page::destroy(Page::at(entry));
    });
}

const ModelPart* CellIndex::find(const CellKey& key) const
{
    const PageKey page = PageKey::of(key);
    const std::size_t at = positionOf(page);
    if (at == TaggedTable::npos)
        return nullptr;
    const std::uintptr_t entry = table_.at(at);
    if (!isPage(entry))
        return partAt(entry)->cellKey() == key ? partAt(entry) : nullptr;
    Page* held = Page::at(entry);
    const uint32_t row = rowInPage(key);
    return held->has(row) ? held->items()[held->slot(row)] : nullptr;
}

void CellIndex::insert(const ModelPart* part)
{
    const CellKey key = part->cellKey();
    const PageKey page = PageKey::of(key);
    const std::size_t at = positionOf(page);
    ++count_;
    if (at == TaggedTable::npos) {
        table_.insert(address(part), page.hash(), hashOf);
        lastAt_ = TaggedTable::npos;
        return;
    }
    // A neighbour is here already: the two share a page from now on.
    const std::uintptr_t entry = table_.at(at);
    Page* held = isPage(entry) ? Page::at(entry) : nullptr;
    if (!held) {
        held = Page::make(page, 1);
        held->add(rowInPage(partAt(entry)->cellKey()), partAt(entry));
    }
    assert(!held->has(rowInPage(key)));
    held = held->roomForOne();
    held->add(rowInPage(key), part);
    if (held->entry() != entry)
        table_.replace(at, held->entry());
}

void CellIndex::erase(const ModelPart* part)
{
    const CellKey key = part->cellKey();
    const PageKey page = PageKey::of(key);
    const std::size_t at = positionOf(page);
    if (at == TaggedTable::npos)
        return;
    const std::uintptr_t entry = table_.at(at);
    if (!isPage(entry)) {
        if (partAt(entry) == part) {
            table_.eraseAt(at, hashOf);
            lastAt_ = TaggedTable::npos;
            --count_;
        }
        return;
    }
    Page* held = Page::at(entry);
    const uint32_t row = rowInPage(key);
    if (!held->has(row) || held->items()[held->slot(row)] != part)
        return;
    held->remove(row);
    --count_;
    // The last cell of a page is alone again.
    if (held->count() == 1) {
        table_.replace(at, address(held->only()));
        Page::destroy(held);
    }
}

}  // namespace klv
