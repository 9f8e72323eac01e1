#pragma once
// The map's nodes by key: one TreePart per node of the map's tree, under the node's
// key, compared without regard to case, in the order of adding. An entry is kept on its
// node: a part added here, or an item given to the node (MapNode::setItem), from which
// the part is made when the node is first shown or asked for. The collection stays in
// step with its view: a node that leaves the tree takes its entry with it, so no entry
// outlives its node. Releasing the collection empties the view.

#include <automation/collection.h>

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kapp {

class MapNode;
class MapTreeView;
class NodeMap;
class TreePart;

class TreeParts {
public:
    TreeParts();
    ~TreeParts();
    TreeParts(const TreeParts&) = delete;
    TreeParts& operator=(const TreeParts&) = delete;

    // Adds the part under its NodeKey; a key present already (in any letter case)
    // raises error 457. The view is not touched.
    void Add(const std::shared_ptr<TreePart>& part);
    // Removes the entry with the key (a missing key raises error 5 and removes
    // nothing), then the node with the key from the view, with every node below it
    // and their entries; a node gone already is passed over.
    void Remove(std::string_view key);
    // The entry with the key (its part made now when not made yet); a missing key
    // raises error 5.
    std::shared_ptr<TreePart> Item(std::string_view key) const;
    // The entry with the key, or null.
    std::shared_ptr<TreePart> find(std::string_view key) const;
    // Every entry in the order of adding, each part made (a copy: the caller may remove
    // while walking it).
    std::vector<std::shared_ptr<TreePart>> Items() const;
    // The parts made so far, in the order of adding.
    std::vector<std::shared_ptr<TreePart>> madeItems() const;
    int32_t Count() const;

    // The tree whose nodes the entries mirror, and the map whose parts are made for the
    // nodes given an item; set once, right after creation.
    void setView(MapTreeView* view, NodeMap* map = nullptr);
    MapTreeView* View() const;

    // The part of a node with an entry, made now when not made yet; null without an entry.
    std::shared_ptr<TreePart> partOf(MapNode& node) const;

private:
    // Parts whose key names no node of the view.
    automation::KeyedCollection<std::shared_ptr<TreePart>> loose_;
    QPointer<MapTreeView> view_;
};

}  // namespace kapp
