#include "engine/model/model_parts.h"

#include "engine/errortrap/procedure.h"
#include "engine/model/model_part.h"

#include <automation/text.h>

#include <algorithm>

TRK_MODULE("ModelParts")

namespace klv {

using automation::AutomationError;

ModelPartsEnumerator::ModelPartsEnumerator(const ModelParts& parts)
    : parts_(&parts), keepAlive_(parts.weak_from_this().lock())
{
}

std::shared_ptr<ModelPart> ModelPartsEnumerator::Next()
{
    // When the entry last yielded is no longer where it was, it was removed: the
    // entries behind it moved up by one, so the next one stands where it stood.
    if (next_ > 0 && (next_ > parts_->size() || parts_->rawAt(next_ - 1) != last_))
        --next_;
    if (next_ >= parts_->size()) {
        last_ = nullptr;
        return nullptr;
    }
    auto item = parts_->at(next_++);
    last_ = item.get();
    return item;
}

void ModelPartsEnumerator::Skip(int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        if (!Next())
            break;
}

void ModelPartsEnumerator::Reset()
{
    next_ = 0;
    last_ = nullptr;
}

ModelParts::ModelParts() { Class_Initialize(); }

void ModelParts::Class_Initialize()
{
    KLV_PROC("Class_Initialize");
}

void ModelParts::AddExisting(std::shared_ptr<ModelPart>& mpart)
{
    BeforeItemAdded.raise(mpart);
    // Every failure from here on leaves the collection as it was.
    trk::ignoreErrors([&] {
        if (!mpart)
            throw AutomationError(automation::err::NoObject);
        const std::string key = mpart->UniqueKey();
        if (key.empty())
            throw AutomationError(automation::err::InvalidCall);
        if (index_.emplace(automation::foldCase(key), mpart).second)
            entries_.push_back(mpart);
    });
}

int32_t ModelParts::Count() const
{
    return KLV_GET("Count[Get]", static_cast<int32_t>(entries_.size()));
}

std::shared_ptr<ModelPart> ModelParts::Item(std::string_view key) const
{
    auto it = index_.find(automation::foldCase(key));
    return it == index_.end() ? nullptr : it->second;
}

std::shared_ptr<ModelPart> ModelParts::Item(int32_t position) const
{
    if (position < 1 || static_cast<std::size_t>(position) > entries_.size())
        return nullptr;
    return entries_[static_cast<std::size_t>(position - 1)];
}

std::shared_ptr<ModelPart> ModelParts::Item(const automation::Variant& vitem) const
{
    std::shared_ptr<ModelPart> result;
    trk::ignoreErrors([&] {
        if (vitem.isString())
            result = Item(std::string_view(vitem.string()));
        else
            result = Item(vitem.toLong());
    });
    return result;
}

// The place of the item a key (any letter case) or a position from 1 names; raises when none.
std::size_t ModelParts::indexOf(const automation::Variant& vitem) const
{
    if (vitem.isString()) {
        auto it = index_.find(automation::foldCase(vitem.string()));
        auto at = it == index_.end() ? entries_.end() : std::find(entries_.begin(), entries_.end(), it->second);
        if (at == entries_.end())
            throw AutomationError(automation::err::InvalidCall);
        return static_cast<std::size_t>(at - entries_.begin());
    }
    const int32_t position = vitem.toLong();
    if (position < 1 || static_cast<std::size_t>(position) > entries_.size())
        throw AutomationError(automation::err::SubscriptOutOfRange);
    return static_cast<std::size_t>(position - 1);
}

void ModelParts::Remove(const automation::Variant& vitem)
{
    KLV_PROC("Remove");
    TRK(removeAt(indexOf(vitem)));
}

ModelPartsEnumerator ModelParts::NewEnum() const
{
    ModelPartsEnumerator result(*this);
    KLV_FUNC("NewEnum", result);
    TRK(result.Reset());
    return result;
}

void ModelParts::removeAt(std::size_t index)
{
    index_.erase(automation::foldCase(entries_[index]->UniqueKey()));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

const ModelPart* ModelParts::rawAt(std::size_t index) const { return entries_[index].get(); }

std::shared_ptr<ModelPart> ModelParts::at(std::size_t index) const { return entries_[index]; }

}  // namespace klv
