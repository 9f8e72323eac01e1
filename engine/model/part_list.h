#pragma once
// The items of one collection, in order. A drill makes one collection per formula it
// reads, nearly all of them a formula's one or two precedents: those are held in the
// collection itself, and only a longer list takes memory of its own, an array that
// doubles as it fills. A very long list (a drill's analysed items) grows instead by
// whole chunks of huge pages that never move: no copies, and few page faults.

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
    Ref& operator[](std::size_t i) { return chunked() ? chunks_[i / kChunk][i % kChunk] : data()[i]; }
    const Ref& operator[](std::size_t i) const { return const_cast<PartList&>(*this)[i]; }
    void push_back(const Ref& part);
    void push_back(Ref&& part);
    // Takes every item of `other`, which is left empty, without copying a long list.
    // This list must be empty.
    void takeAll(PartList& other) noexcept;
    // Removes the items at [from, to); those behind move up.
    void erase(std::size_t from, std::size_t to);
    void clear() { erase(0, size_); }

    // Items per chunk of a very long list: one huge page.
    static constexpr uint32_t kChunk = uint32_t((std::size_t(2) << 20) / sizeof(Ref));

private:
    static constexpr uint32_t kInline = 2;
    bool onHeap() const { return capacity_ > kInline; }
    bool chunked() const { return capacity_ > kChunk; }
    Ref* data() { return onHeap() ? heap_ : reinterpret_cast<Ref*>(inline_); }
    Ref* slot(std::size_t i) { return &(*this)[i]; }
    void grow();
    void release() noexcept;  // the memory of a list on the heap, its items gone

    union {
        Ref* heap_;     // up to kChunk items: one array
        Ref** chunks_;  // more: chunks of kChunk items, in a table that doubles as it fills
        alignas(Ref) unsigned char inline_[kInline * sizeof(Ref)];
    };
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
};

}  // namespace klv
