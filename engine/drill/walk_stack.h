#pragma once
// The drill walk's own stack of steps: as deep as the longest chain of precedents (half
// a million steps for a running total down a million rows). Its steps never move, and
// it is held in large blocks of memory of its own, each given back to the system once
// the walk has gone back out of it (one spare kept), so that the memory of a deep walk
// is free again for what the walk adds on its way back.

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace klv {

namespace walk_stack_detail {
constexpr std::size_t kBlockBytes = std::size_t(2) << 20;  // a huge page
void* mapBlock(bool huge);  // in huge pages where the system gives them; raises std::bad_alloc
void unmapBlock(void* block) noexcept;
}  // namespace walk_stack_detail

template <class T>
class WalkStack {
public:
    WalkStack() = default;
    ~WalkStack()
    {
        while (size_ > 0)
            pop();
        if (spare_)
            walk_stack_detail::unmapBlock(spare_);
    }
    WalkStack(const WalkStack&) = delete;
    WalkStack& operator=(const WalkStack&) = delete;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    T& front() { return blocks_.front()[0]; }
    T& back() { return at(size_ - 1); }
    T& operator[](std::size_t i) { return at(i); }  // from the bottom

    void push(T&& step)
    {
        if (size_ == blocks_.size() * kPerBlock) {
            void* block = spare_ ? std::exchange(spare_, nullptr) : walk_stack_detail::mapBlock(!blocks_.empty());
            blocks_.push_back(static_cast<T*>(block));
        }
        new (&at(size_)) T(std::move(step));
        ++size_;
    }

    void pop()
    {
        at(--size_).~T();
        if (size_ % kPerBlock == 0) {
            void* empty = blocks_.back();
            blocks_.pop_back();
            if (spare_)
                walk_stack_detail::unmapBlock(spare_);
            spare_ = empty;
        }
    }

private:
    static constexpr std::size_t kPerBlock = walk_stack_detail::kBlockBytes / sizeof(T);
    static_assert(kPerBlock > 0 && alignof(T) <= 4096);
    T& at(std::size_t i) { return blocks_[i / kPerBlock][i % kPerBlock]; }

    std::vector<T*> blocks_;
    std::size_t size_ = 0;
    void* spare_ = nullptr;  // the last block left, kept against a walk going back and forth over its edge
};

}  // namespace klv
