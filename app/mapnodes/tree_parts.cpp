#include "app/mapnodes/tree_parts.h"

#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/tree_part.h"

#include <automation/error.h>

namespace kapp {

TreeParts::TreeParts() = default;

TreeParts::~TreeParts()
{
    // Every node of the view goes, also any without an entry.
    for (const auto& e : entries_)
        e.item->nodeGone();
    entries_.clear();
    if (view_) {
        view_->setNodeRemovedHandler(nullptr);
        view_->Clear();
    }
}

void TreeParts::Add(const std::shared_ptr<TreePart>& part)
{
    if (!part)
        throw automation::AutomationError(automation::err::NoObject);
    entries_.Add(part->NodeKey(), part);
}

void TreeParts::Remove(std::string_view key)
{
    std::shared_ptr<TreePart> part = Item(key);
    entries_.remove(key);
    part->nodeGone();
    // The nodes below go with the node, and their entries with them (nodeRemoved).
    if (view_)
        view_->Remove(key);
}

std::shared_ptr<TreePart> TreeParts::Item(std::string_view key) const { return entries_.Item(key); }

std::shared_ptr<TreePart> TreeParts::find(std::string_view key) const
{
    auto* p = entries_.find(key);
    return p ? *p : nullptr;
}

std::vector<std::shared_ptr<TreePart>> TreeParts::Items() const
{
    std::vector<std::shared_ptr<TreePart>> all;
    all.reserve(static_cast<std::size_t>(entries_.Count()));
    for (const auto& e : entries_)
        all.push_back(e.item);
    return all;
}

void TreeParts::setView(MapTreeView* view)
{
    if (view_)
        view_->setNodeRemovedHandler(nullptr);
    view_ = view;
    if (view_)
        view_->setNodeRemovedHandler([this](const std::string& key) { nodeRemoved(key); });
}

MapTreeView* TreeParts::View() const { return view_.data(); }

void TreeParts::nodeRemoved(const std::string& key)
{
    if (auto* p = entries_.find(key)) {
        (*p)->nodeGone();
        entries_.remove(key);
    }
}

}  // namespace kapp
