/*
 * Keeps one TreePart per key in one of two places: attached to the view's node of that key, or in
 * loose_ when no such node exists. Lookups try the view's node first and then loose_. setView
 * installs two hooks on the view's model. The removed hook tells a node's made part that the node
 * is gone. The maker hook builds a node's part lazily from the node's item. The destructor
 * detaches every part and empties the view.
 */
#include "app/mapnodes/tree_parts.h"

#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/tree_part.h"

#include "engine/model/model_part.h"

#include <automation/error.h>

namespace kapp {

TreeParts::TreeParts() = default;

// The maker is cleared so that Clear builds no new parts. The removed hook is kept for the Clear
// and reset afterwards, so the view never calls back into a destroyed collection.
TreeParts::~TreeParts()
{
    // Every node of the view goes, also any without an entry.
    for (const auto& e : loose_)
        e.item->nodeGone();
    loose_.clear();
    if (view_) {
        MapTreeModel& nodes = view_->nodes();
        nodes.maker = nullptr;
        nodes.removed = [](MapNode& n) {
            if (TreePart* p = n.madePart())
                p->nodeGone();
        };
        view_->Clear();
        nodes.removed = nullptr;
    }
}

void TreeParts::Add(const std::shared_ptr<TreePart>& part)
{
    if (!part)
        throw automation::AutomationError(automation::err::NoObject);
    MapNode* node = view_ ? view_->Node(part->NodeKey()) : nullptr;
    if (!node) {
        loose_.Add(part->NodeKey(), part);
        return;
    }
    MapTreeModel& nodes = view_->nodes();
    // A key is a duplicate if its node already has an entry or if it was put in loose_ before its
    // node existed.
    if (nodes.hasEntry(*node) || loose_.find(part->NodeKey()))
        throw automation::AutomationError(automation::err::DuplicateKey);
    nodes.attachPart(*node, part);
}

void TreeParts::Remove(std::string_view key)
{
    MapNode* node = view_ ? view_->Node(key) : nullptr;
    if (node && view_->nodes().hasEntry(*node)) {
        // The nodes below go with the node, and their entries with them.
        view_->nodes().remove(node);
        return;
    }
    // Item is called before remove, so a missing key raises before anything changes.
    std::shared_ptr<TreePart> part = loose_.Item(key);
    loose_.remove(key);
    part->nodeGone();
}

std::shared_ptr<TreePart> TreeParts::partOf(MapNode& node) const
{
    if (!view_ || !view_->nodes().hasEntry(node))
        return nullptr;
    // This may run the maker; madePart can still be null afterwards, which gives null.
    view_->nodes().makePart(node);
    return node.madePart() ? node.madePart()->shared_from_this() : nullptr;
}

std::shared_ptr<TreePart> TreeParts::find(std::string_view key) const
{
    if (MapNode* node = view_ ? view_->Node(key) : nullptr)
        if (auto part = partOf(*node))
            return part;
    auto* p = loose_.find(key);
    return p ? *p : nullptr;
}

std::shared_ptr<TreePart> TreeParts::Item(std::string_view key) const
{
    if (auto part = find(key))
        return part;
    return loose_.Item(key);  // raises the missing key
}

// Calling this builds every part not yet made. Parts on view nodes come first, then loose ones.
std::vector<std::shared_ptr<TreePart>> TreeParts::Items() const
{
    std::vector<std::shared_ptr<TreePart>> all;
    if (view_)
        view_->nodes().forEach([&](MapNode& n) {
            if (auto part = partOf(n))
                all.push_back(std::move(part));
        });
    for (const auto& e : loose_)
        all.push_back(e.item);
    return all;
}

// Makes nothing: only nodes that have both an entry and a made part are listed, and then the loose
// ones.
std::vector<std::shared_ptr<TreePart>> TreeParts::madeItems() const
{
    std::vector<std::shared_ptr<TreePart>> made;
    if (view_)
        view_->nodes().forEach([&](MapNode& n) {
            if (TreePart* p = n.madePart(); p && view_->nodes().hasEntry(n))
                made.push_back(p->shared_from_this());
        });
    for (const auto& e : loose_)
        made.push_back(e.item);
    return made;
}

// Counts entries, not made parts, so counting builds nothing.
int32_t TreeParts::Count() const { return (view_ ? view_->nodes().entryCount() : 0) + loose_.Count(); }

void TreeParts::setView(MapTreeView* view, NodeMap* map)
{
    // The old view's hooks are cleared so it stops calling into this collection.
    if (view_) {
        view_->nodes().removed = nullptr;
        view_->nodes().maker = nullptr;
    }
    view_ = view;
    if (!view_)
        return;
    MapTreeModel& nodes = view_->nodes();
    nodes.removed = [](MapNode& n) {
        if (TreePart* p = n.madePart())
            p->nodeGone();
    };
    if (map)
        nodes.maker = [map](MapNode& n) {
            // Read from its cell, bound, placed and composed, as the map builders do.
            std::shared_ptr<klv::ModelPart> item = n.Item();
            // Results are computed only if they are not set yet.
            if (!item->ResultsSet())
                item->SetResultsValues();
            auto part = std::make_shared<TreePart>(*map);
            part->setAssociatedCell(item);
            part->setAssociatedNode(&n);
            part->RecalculateText();
            // A highlight waiting on the node is taken once and applied after composing, because
            // RecalculateText already put the unhighlighted state on the node.
            if (n.View()->nodes().takePendingHighlight(n))
                part->setHighlighted(true);
            return part;
        };
}

// The QPointer becomes null once the view is destroyed, so callers get null instead of a dangling
// view.
MapTreeView* TreeParts::View() const { return view_.data(); }

}  // namespace kapp
