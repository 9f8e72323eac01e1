#pragma once
// The items of one collection, in order. A drill makes one collection per formula it
// reads, nearly all of them a formula's one or two precedents: those are held in the
// collection itself, and only a longer list takes memory of its own.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace klv {

class ModelPart;

class PartList {
public:
    using Ref = std::shared_ptr<ModelPart>;

    PartList() noexcept {}
    ~PartList();
    PartList(const PartList&) = delete;
    PartList& operator=(const PartList&) = delete;

    std::size_t size() const { return size_; }
    Ref& operator[](std::size_t i) { return data()[i]; }
    const Ref& operator[](std::size_t i) const { return data()[i]; }
    void push_back(const Ref& part);
    void push_back(Ref&& part);
    // Takes every item of `other`, which is left empty, without copying a long list.
    // This list must be empty.
    void takeAll(PartList& other) noexcept;
    // Removes the items at [from, to); those behind move up.
    void erase(std::size_t from, std::size_t to);
    void clear() { erase(0, size_); }

private:
    static constexpr uint32_t kInline = 2;
    bool onHeap() const { return capacity_ > kInline; }
    Ref* data() { return onHeap() ? heap_ : reinterpret_cast<Ref*>(inline_); }
    const Ref* data() const { return onHeap() ? heap_ : reinterpret_cast<const Ref*>(inline_); }
    void grow();

    union {
        Ref* heap_;
        alignas(Ref) unsigned char inline_[kInline * sizeof(Ref)];
    };
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
};

}  // namespace klv
