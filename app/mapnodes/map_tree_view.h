#pragma once
// The map's tree: a tree widget whose nodes carry a text key, unique in the tree and
// found without regard to case, and a free-text tag. Nodes are added under a parent
// node (or at the top), found by key, and removed with every node below them; the
// tree tells a listener the key of each node that leaves it, so that what is kept
// beside the nodes under the same keys can stay in step.

#include <automation/text.h>

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kapp {

class MapTreeView;

// Errors of the tree's node keys, as the platform's tree control numbers them.
inline constexpr int32_t errNodeNotFound = 35601;    // "Element not found"
inline constexpr int32_t errNodeKeyNotUnique = 35602;  // "Key is not unique in collection"

// A Windows RGB colour (&H00BBGGRR) as a QColor: the one place the map converts them.
QColor colourFromBgr(uint32_t bgr);
uint32_t bgrFromColour(const QColor& colour);

class MapNode : public QTreeWidgetItem {
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 15;
    ~MapNode() override;

    const std::string& Key() const { return key_; }
    const std::string& Tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    std::string Text() const;
    void setText(const std::string& text);
    // &H00BBGGRR; black (0) stands for the tree's own text colour of the palette.
    uint32_t ForeColour() const;
    void setForeColour(uint32_t bgr);
    bool Bold() const;
    void setBold(bool bold);
    bool Expanded() const { return isExpanded(); }
    void setExpanded(bool expanded) { QTreeWidgetItem::setExpanded(expanded); }

    // The parent node; null for a top-level node.
    MapNode* Parent() const;
    int32_t ChildCount() const { return childCount(); }
    MapNode* Child(int32_t index) const;  // from 0
    MapNode* FirstChild() const;
    // The next node with the same parent; null for the last.
    MapNode* NextSibling() const;
    // Expands the nodes above it and scrolls the tree to show it.
    void EnsureVisible();
    MapTreeView* View() const { return view_; }

private:
    friend class MapTreeView;
    MapNode(MapTreeView* view, std::string key);

    std::string key_;
    std::string tag_;
    MapTreeView* view_;
};

class MapTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit MapTreeView(QWidget* parent = nullptr);
    ~MapTreeView() override;

    // Adds a node as the last child of `parent`, or at the top when parent is null.
    // A key the tree holds already, in any letter case, raises errNodeKeyNotUnique.
    MapNode* Add(MapNode* parent, const std::string& key, const std::string& text = {});
    // The same under the node keyed parentKey; an unknown parent key raises errNodeNotFound.
    MapNode* Add(std::string_view parentKey, const std::string& key, const std::string& text = {});
    // The node with the key, or null.
    MapNode* Node(std::string_view key) const;
    // The node with the key; none raises errNodeNotFound.
    MapNode* NodeAt(std::string_view key) const;
    // Removes the node and every node below it; false (and nothing done) for an unknown key.
    bool Remove(std::string_view key);
    // Removes every node.
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(index_.size()); }

    MapNode* SelectedNode() const;
    // Makes the node current and selected (null clears the selection).
    void setSelectedNode(MapNode* node);
    // Puts the children of a node in the order of their texts.
    static void SortChildren(MapNode* node);

    // Called with the key of every node that leaves the tree, the nodes below a
    // removed node included, while that node still exists.
    void setNodeRemovedHandler(std::function<void(const std::string&)> handler)
    {
        nodeRemoved_ = std::move(handler);
    }

private:
    friend class MapNode;
    void forget(MapNode* node);

    std::unordered_map<std::string, MapNode*, automation::FoldedHash, automation::FoldedEqual> index_;
    std::function<void(const std::string&)> nodeRemoved_;
    bool clearing_ = false;
};

}  // namespace kapp
