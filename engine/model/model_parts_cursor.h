#pragma once
// A walk over a collection's items as they stood when the walk began, whatever
// happens to the collection meanwhile (a drill replaces duplicates in the list it is
// walking, a client's handler may change any list, or drop it). It reads the live
// collection in place, and the collection hands it a copy of the items still ahead of
// it just before its first change, or before it goes: a list that never changes while
// walked (nearly all of them) is never copied.
//
// A cursor does not keep its list alive: whoever gave it the list does (a drill's item
// holds its precedents). A cursor holds its list first (and may be moved then), and
// stays where it is once it has begun. 16 bytes: a drill keeps one per level of a walk
// that may be half a million levels deep.

#include <cstdint>
#include <memory>
#include <vector>

namespace klv {

class ModelPart;
class ModelParts;

class ModelPartsCursor {
public:
    ModelPartsCursor() = default;
    ~ModelPartsCursor();
    ModelPartsCursor(const ModelPartsCursor&) = delete;
    ModelPartsCursor& operator=(const ModelPartsCursor&) = delete;
    // Only a cursor that has not begun moves (as a part of what holds it).
    ModelPartsCursor(ModelPartsCursor&& other) noexcept;
    ModelPartsCursor& operator=(ModelPartsCursor&& other) noexcept;

    // Keeps the list to walk later; its holder keeps it alive until the walk begins.
    void hold(const std::shared_ptr<ModelParts>& list) { hold(list.get()); }
    void hold(ModelParts* list);
    // Begins a walk over the items the list holds now.
    void begin();
    // The next item, or null at the end (and before the walk begins).
    std::shared_ptr<ModelPart> next();
    // The live list held; may be null, and is once the list has gone (or when another
    // walk was reading it as this one began: this one walks its own copy then).
    ModelParts* list() const
    {
        const Frozen* f = frozen();
        return f ? f->live : reinterpret_cast<ModelParts*>(where_);
    }

private:
    friend class ModelParts;
    // The items ahead, once the list has changed, and the live list while it lasts.
    struct Frozen {
        ModelParts* live;
        std::vector<std::shared_ptr<ModelPart>> rest;
    };
    // The list is about to change: the items still ahead become the cursor's own.
    void freeze();
    // The list is going: its items ahead are the cursor's own, and it is held no more.
    void listGone();
    bool reading() const;  // begun, and the list's own walk
    Frozen* frozen() const { return (where_ & kFrozen) ? reinterpret_cast<Frozen*>(where_ & ~kFrozen) : nullptr; }
    void release();

    static constexpr std::uintptr_t kFrozen = 1;
    std::uintptr_t where_ = 0;  // the live ModelParts, or a Frozen tagged with kFrozen
    uint32_t next_ = 0;         // position in the list, or in the frozen rest once there is one
    uint32_t end_ = 0;
};

}  // namespace klv
