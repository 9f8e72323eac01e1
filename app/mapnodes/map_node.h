#pragma once
// One node of the map's tree. A node not yet shown holds only its item and its place
// in the tree (links to its parent, children and siblings, its level and key number);
// its text, colour, bold face, tag and map part live in a side record made when the
// node is first shown or asked for. Nodes live in the pages of their tree's model and
// are released with it, never one by one.

#include <cstdint>
#include <memory>
#include <string>

#include <QString>

namespace klv {
class ModelPart;
}

namespace kapp {

class MapTreeModel;
class MapTreeView;
class TreePart;

// What a node keeps once it has been shown or asked for.
struct NodeDetail {
    QString text;
    std::string tag;
    std::shared_ptr<TreePart> part;  // the node's entry in the map's parts, once made
    uint32_t colour = 0;             // &H00BBGGRR; 0 the tree's own text colour
    uint32_t rowHint = 0;            // where the node was last seen among the shown rows
    bool bold = false;
    bool made = false;  // the part was made (or the node has none to make)
};

class MapNode {
public:
    MapNode() = default;
    MapNode(const MapNode&) = delete;
    MapNode& operator=(const MapNode&) = delete;

    std::string Key() const;
    const std::string& Tag() const;
    void setTag(std::string tag);
    // The text as shown; asking for it makes the node's part first.
    std::string Text() const;
    void setText(const std::string& text);
    // &H00BBGGRR; black (0) stands for the tree's own text colour of the palette.
    uint32_t ForeColour() const;
    void setForeColour(uint32_t bgr);
    bool Bold() const;
    void setBold(bool bold);
    bool Expanded() const { return (flags_ & fExpanded) != 0; }
    void setExpanded(bool expanded);

    // The parent node; null for a top-level node.
    MapNode* Parent() const;
    int32_t ChildCount() const { return static_cast<int32_t>(count_); }
    MapNode* Child(int32_t index) const;  // from 0
    MapNode* FirstChild() const;
    // The next node with the same parent; null for the last.
    MapNode* NextSibling() const;
    // Expands the nodes above it and scrolls the tree to show it.
    void EnsureVisible();
    MapTreeView* View() const;
    // 0 for a top-level node.
    int32_t Level() const { return static_cast<int32_t>(level_); }

    // The item the node shows: given when the node is made, so that its part can be made
    // when the node is first shown or asked for; the part's item once the part exists.
    std::shared_ptr<klv::ModelPart> Item() const;
    void setItem(std::shared_ptr<klv::ModelPart> item);
    // The node's map part when it has been made (no part is made here).
    TreePart* madePart() const { return detail_ ? detail_->part.get() : nullptr; }

private:
    friend class MapTreeModel;
    enum : uint8_t { fAlive = 1, fExpanded = 2, fEntry = 4, fNumbered = 8, fHighlight = 16 };

    NodeDetail& detail() const;        // made empty when missing
    NodeDetail& shownDetail() const;   // the part made first where there is one to make
    void changed() const;

    MapTreeModel* model_ = nullptr;
    std::shared_ptr<klv::ModelPart> item_;
    mutable std::unique_ptr<NodeDetail> detail_;
    uint32_t id_ = 0;
    uint32_t parent_ = 0;
    uint32_t first_ = 0;
    uint32_t last_ = 0;
    uint32_t next_ = 0;
    uint32_t prev_ = 0;
    uint32_t count_ = 0;
    uint32_t level_ = 0;
    uint32_t number_ = 0;  // n of a key "R<n>"; other keys are kept by the model
    uint8_t flags_ = 0;
};

}  // namespace kapp
