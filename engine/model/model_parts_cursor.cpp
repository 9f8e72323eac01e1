#include "engine/model/model_parts_cursor.h"

#include "engine/model/model_parts.h"

#include <cassert>
#include <utility>

namespace klv {

static_assert(sizeof(ModelPartsCursor) <= 24);

// The list's own walk stays its walk after it took its copy, so that the list still
// tells it when it goes.
ModelPartsCursor::~ModelPartsCursor()
{
    if (reading())
        list_->setCursor(nullptr);
}

ModelPartsCursor::ModelPartsCursor(ModelPartsCursor&& other) noexcept : list_(std::exchange(other.list_, nullptr))
{
    assert(!reading());
}

ModelPartsCursor& ModelPartsCursor::operator=(ModelPartsCursor&& other) noexcept
{
    assert(!reading() && !other.reading());
    list_ = std::exchange(other.list_, nullptr);
    return *this;
}

void ModelPartsCursor::hold(ModelParts* list)
{
    assert(!reading());
    list_ = list;
}

void ModelPartsCursor::begin()
{
    assert(!reading());
    next_ = 0;
    end_ = list_ ? static_cast<uint32_t>(list_->size()) : 0;
    if (!list_)
        return;
    if (!list_->cursor()) {
        list_->setCursor(this);
        return;
    }
    // Another walk reads the list in place: this one takes its copy at once, and lets the
    // list go (the list tells only its own walk that it is going).
    freeze();
    list_ = nullptr;
}

std::shared_ptr<ModelPart> ModelPartsCursor::next()
{
    if (next_ >= end_)
        return nullptr;
    return frozen_ ? (*frozen_)[next_++] : list_->at(next_++);
}

void ModelPartsCursor::freeze()
{
    if (frozen_)
        return;
    auto rest = std::make_unique<std::vector<std::shared_ptr<ModelPart>>>();
    rest->reserve(end_ - next_);
    for (uint32_t i = next_; i < end_; ++i)
        rest->push_back(list_->at(i));
    frozen_ = std::move(rest);
    next_ = 0;
    end_ = static_cast<uint32_t>(frozen_->size());
}

void ModelPartsCursor::listGone()
{
    freeze();
    list_ = nullptr;
}

bool ModelPartsCursor::reading() const { return list_ && list_->cursor() == this; }

}  // namespace klv
