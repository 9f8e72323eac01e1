#include "engine/model/model_parts_cursor.h"

#include "engine/model/model_parts.h"

#include <cassert>

namespace klv {

ModelPartsCursor::~ModelPartsCursor() { detach(); }

ModelPartsCursor::ModelPartsCursor(ModelPartsCursor&& other) noexcept : list_(std::move(other.list_))
{
    assert(!other.reading());
}

ModelPartsCursor& ModelPartsCursor::operator=(ModelPartsCursor&& other) noexcept
{
    assert(!reading() && !other.reading());
    list_ = std::move(other.list_);
    return *this;
}

void ModelPartsCursor::hold(std::shared_ptr<ModelParts> list)
{
    assert(!reading());
    list_ = std::move(list);
}

void ModelPartsCursor::begin()
{
    assert(!reading());
    next_ = 0;
    end_ = list_ ? static_cast<uint32_t>(list_->size()) : 0;
    if (!list_)
        return;
    // One cursor reads a list in place; another on the same list takes its copy at once.
    if (list_->cursor_)
        freeze();
    else
        list_->cursor_ = this;
}

std::shared_ptr<ModelPart> ModelPartsCursor::next()
{
    if (next_ >= end_)
        return nullptr;
    return frozen_ ? (*frozen_)[next_++] : list_->at(next_++);
}

void ModelPartsCursor::freeze()
{
    auto rest = std::make_unique<std::vector<std::shared_ptr<ModelPart>>>();
    rest->reserve(end_ - next_);
    for (uint32_t i = next_; i < end_; ++i)
        rest->push_back(list_->at(i));
    detach();
    frozen_ = std::move(rest);
    next_ = 0;
    end_ = static_cast<uint32_t>(frozen_->size());
}

bool ModelPartsCursor::reading() const { return list_ && list_->cursor_ == this; }

void ModelPartsCursor::detach()
{
    if (reading())
        list_->cursor_ = nullptr;
}

}  // namespace klv
