#include "engine/model/part_list.h"

#include "engine/model/huge_block.h"

#include <algorithm>
#include <bit>
#include <new>
#include <utility>

namespace klv {

namespace {

constexpr std::size_t kChunkBytes = std::size_t(PartList::kChunk) * sizeof(PartList::Ref);
static_assert(kChunkBytes == kHugePageBytes);

// An array of `count` items' room: a chunk's worth comes in huge pages.
PartList::Ref* allocateArray(std::size_t count)
{
    if (count == PartList::kChunk)
        return static_cast<PartList::Ref*>(mapHugeBlock(kChunkBytes));
    return static_cast<PartList::Ref*>(::operator new(count * sizeof(PartList::Ref)));
}

void freeArray(PartList::Ref* array, std::size_t count) noexcept
{
    if (count == PartList::kChunk)
        unmapHugeBlock(array, kChunkBytes);
    else
        ::operator delete(array);
}

}  // namespace

PartList::~PartList()
{
    clear();
    release();
}

void PartList::release() noexcept
{
    if (chunked()) {
        for (uint32_t c = 0; c < capacity_ / kChunk; ++c)
            freeArray(chunks_[c], kChunk);
        ::operator delete(chunks_);
    } else if (onHeap()) {
        freeArray(heap_, capacity_);
    }
    capacity_ = kInline;
}

void PartList::push_back(const Ref& part)
{
    if (size_ == capacity_)
        grow();
    new (slot(size_)) Ref(part);
    ++size_;
}

void PartList::push_back(Ref&& part)
{
    if (size_ == capacity_)
        grow();
    new (slot(size_)) Ref(std::move(part));
    ++size_;
}

void PartList::takeAll(PartList& other) noexcept
{
    if (other.onHeap()) {
        release();
        heap_ = std::exchange(other.heap_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, kInline);
        return;
    }
    for (uint32_t i = 0; i < other.size_; ++i)
        push_back(std::move(other.data()[i]));
    other.clear();
}

void PartList::erase(std::size_t from, std::size_t to)
{
    if (from >= to)
        return;
    std::size_t out = from;
    if (chunked()) {
        for (std::size_t in = to; in < size_; ++in, ++out)
            (*this)[out] = std::move((*this)[in]);
        for (std::size_t i = out; i < size_; ++i)
            (*this)[i].~Ref();
    } else {
        Ref* items = data();
        for (std::size_t in = to; in < size_; ++in, ++out)
            items[out] = std::move(items[in]);
        for (std::size_t i = out; i < size_; ++i)
            items[i].~Ref();
    }
    size_ = static_cast<uint32_t>(out);
}

void PartList::grow()
{
    if (chunked()) {
        // One more chunk; the table of chunks doubles when its count is a power of two.
        const uint32_t chunks = capacity_ / kChunk;
        Ref* chunk = allocateArray(kChunk);
        if (std::has_single_bit(chunks)) {
            Ref** table;
            try {
                table = static_cast<Ref**>(::operator new(2 * chunks * sizeof(Ref*)));
            } catch (...) {
                freeArray(chunk, kChunk);
                throw;
            }
            std::copy(chunks_, chunks_ + chunks, table);
            ::operator delete(chunks_);
            chunks_ = table;
        }
        chunks_[chunks] = chunk;
        capacity_ += kChunk;
        return;
    }
    if (capacity_ == kChunk) {
        // The array becomes the first chunk, and stays where it is.
        Ref** table = static_cast<Ref**>(::operator new(2 * sizeof(Ref*)));
        try {
            table[1] = allocateArray(kChunk);
        } catch (...) {
            ::operator delete(table);
            throw;
        }
        table[0] = heap_;
        chunks_ = table;
        capacity_ = 2 * kChunk;
        return;
    }
    const uint32_t capacity = 2 * capacity_;
    Ref* moved = allocateArray(capacity);
    Ref* items = data();
    for (uint32_t i = 0; i < size_; ++i) {
        new (moved + i) Ref(std::move(items[i]));
        items[i].~Ref();
    }
    if (onHeap())
        freeArray(heap_, capacity_);
    heap_ = moved;
    capacity_ = capacity;
}

}  // namespace klv
