#include "engine/model/part_list.h"

#include <new>
#include <utility>

namespace klv {

PartList::~PartList()
{
    clear();
    if (onHeap())
        ::operator delete(heap_);
}

void PartList::push_back(const Ref& part)
{
    if (size_ == capacity_)
        grow();
    new (data() + size_) Ref(part);
    ++size_;
}


void PartList::push_back(Ref&& part)
{
    if (size_ == capacity_)
        grow();
    new (data() + size_) Ref(std::move(part));
    ++size_;
}

void PartList::takeAll(PartList& other) noexcept
{
    if (other.onHeap()) {
        if (onHeap())
            ::operator delete(heap_);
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
    Ref* items = data();
    std::size_t out = from;
    for (std::size_t in = to; in < size_; ++in, ++out)
        items[out] = std::move(items[in]);
    for (std::size_t i = out; i < size_; ++i)
        items[i].~Ref();
    size_ = static_cast<uint32_t>(out);
}

void PartList::grow()
{
    const uint32_t capacity = 2 * capacity_;
    Ref* moved = static_cast<Ref*>(::operator new(capacity * sizeof(Ref)));
    Ref* items = data();
    for (uint32_t i = 0; i < size_; ++i) {
        new (moved + i) Ref(std::move(items[i]));
        items[i].~Ref();
    }
    if (onHeap())
        ::operator delete(heap_);
    heap_ = moved;
    capacity_ = capacity;
}

}  // namespace klv
