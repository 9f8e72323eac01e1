#pragma once
// The map's nodes by key: one TreePart per node of the map's tree, under the node's
// key, compared without regard to case, in the order of adding. The collection stays
// in step with its view: a node that leaves the tree (removed here, or with a node
// above it, or by the tree itself) takes its entry with it, so no entry outlives its
// node. Releasing the collection empties the view.

#include <automation/collection.h>

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kapp {

class MapTreeView;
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
    // The entry with the key; a missing key raises error 5.
    std::shared_ptr<TreePart> Item(std::string_view key) const;
    // The entry with the key, or null.
    std::shared_ptr<TreePart> find(std::string_view key) const;
    // Every entry in the order of adding (a copy: the caller may remove while walking it).
    std::vector<std::shared_ptr<TreePart>> Items() const;
    int32_t Count() const { return entries_.Count(); }

    // The tree whose nodes the entries mirror; set once, right after creation.
    void setView(MapTreeView* view);
    MapTreeView* View() const;

private:
    void nodeRemoved(const std::string& key);

    automation::KeyedCollection<std::shared_ptr<TreePart>> entries_;
    QPointer<MapTreeView> view_;
};

}  // namespace kapp
