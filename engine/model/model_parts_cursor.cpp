#include "engine/model/model_parts_cursor.h"

#include "engine/model/model_parts.h"

#include <cassert>
#include <utility>

namespace klv {

static_assert(sizeof(ModelPartsCursor) <= 16);
static_assert(alignof(ModelParts) > 1 && alignof(ModelPartsCursor) > 1);

ModelPartsCursor::~ModelPartsCursor()
{
    if (where_)
        release();
}

// The list's own walk stays its walk after it took its copy, so that the list still
// tells it when it goes.
void ModelPartsCursor::release()
{
    if (ModelParts* live = list(); live && live->cursor() == this)
        live->setCursor(nullptr);
    delete frozen();
    where_ = 0;
}

ModelPartsCursor::ModelPartsCursor(ModelPartsCursor&& other) noexcept : where_(std::exchange(other.where_, 0))
{
    assert(!frozen() && !reading());
}

ModelPartsCursor& ModelPartsCursor::operator=(ModelPartsCursor&& other) noexcept
{
    assert(!other.frozen() && !other.reading());
    release();
    where_ = std::exchange(other.where_, 0);
    return *this;
}

void ModelPartsCursor::hold(ModelParts* list)
{
    assert(!frozen() && !reading());
    where_ = reinterpret_cast<std::uintptr_t>(list);
}

void ModelPartsCursor::begin()
{
    assert(!frozen() && !reading());
    ModelParts* live = list();
    next_ = 0;
    end_ = live ? static_cast<uint32_t>(live->size()) : 0;
    if (!live)
        return;
    if (!live->cursor()) {
        live->setCursor(this);
        return;
    }
    // Another walk reads the list in place: this one takes its copy at once, and lets the
    // list go (the list tells only its own walk that it is going).
    listGone();
}

std::shared_ptr<ModelPart> ModelPartsCursor::next()
{
    if (next_ >= end_)
        return nullptr;
    if (Frozen* f = frozen())
        return f->rest[next_++];
    return reinterpret_cast<ModelParts*>(where_)->at(next_++);
}

void ModelPartsCursor::freeze()
{
    if (frozen())
        return;
    auto* live = reinterpret_cast<ModelParts*>(where_);
    auto f = std::make_unique<Frozen>(Frozen{live, {}});
    f->rest.reserve(end_ - next_);
    for (uint32_t i = next_; i < end_; ++i)
        f->rest.push_back(live->at(i));
    next_ = 0;
    end_ = static_cast<uint32_t>(f->rest.size());
    where_ = reinterpret_cast<std::uintptr_t>(f.release()) | kFrozen;
}

void ModelPartsCursor::listGone()
{
    freeze();
    frozen()->live = nullptr;
}

bool ModelPartsCursor::reading() const
{
    const ModelParts* live = list();
    return live && live->cursor() == this;
}

}  // namespace klv
