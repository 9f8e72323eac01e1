#pragma once
// A walk over a collection's items as they stood when the walk began, whatever
// happens to the collection meanwhile (a drill replaces duplicates in the list it is
// walking, a client's handler may change any list). It reads the live collection in
// place, and the collection hands it a copy of the items still ahead of it just before
// its first change: a list that never changes while walked (nearly all of them) is
// never copied.
//
// A cursor holds its list first (and may be moved then), and stays where it is once it
// has begun.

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

    // Keeps the list to walk later.
    void hold(std::shared_ptr<ModelParts> list);
    // Begins a walk over the items the list holds now.
    void begin();
    // The next item, or null at the end (and before the walk begins).
    std::shared_ptr<ModelPart> next();
    // The list held; may be null.
    const std::shared_ptr<ModelParts>& list() const { return list_; }

private:
    friend class ModelParts;
    // The list is about to change: the items still ahead become the cursor's own.
    void freeze();
    void detach();
    bool reading() const;  // begun, and reading the list in place

    std::shared_ptr<ModelParts> list_;
    std::unique_ptr<std::vector<std::shared_ptr<ModelPart>>> frozen_;  // the rest, once the list changed
    uint32_t next_ = 0;  // position in the list, or in frozen_ once there is one
    uint32_t end_ = 0;
};

}  // namespace klv
