#include "app/mapnodes/map_tree_view.h"

#include <automation/error.h>

#include <QHeaderView>

namespace kapp {

using automation::AutomationError;

QColor colourFromBgr(uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

uint32_t bgrFromColour(const QColor& colour)
{
    return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
           (static_cast<uint32_t>(colour.blue()) << 16);
}

// ---- MapNode ----------------------------------------------------------------------------

MapNode::MapNode(MapTreeView* view, std::string key) : QTreeWidgetItem(NodeType), key_(std::move(key)), view_(view) {}

MapNode::~MapNode()
{
    // Runs before the base class takes the children down, so the tree hears of this
    // node before it hears of those below it.
    if (view_)
        view_->forget(this);
}

std::string MapNode::Text() const { return text(0).toStdString(); }

void MapNode::setText(const std::string& text) { QTreeWidgetItem::setText(0, QString::fromStdString(text)); }

uint32_t MapNode::ForeColour() const
{
    const QBrush b = foreground(0);
    return b.style() == Qt::NoBrush ? 0 : bgrFromColour(b.color());
}

void MapNode::setForeColour(uint32_t bgr)
{
    // Black is the tree's own text colour, so that it reads on a dark palette too.
    const bool unset = foreground(0).style() == Qt::NoBrush;
    if (bgr == 0) {
        if (!unset)
            setData(0, Qt::ForegroundRole, QVariant());
    } else if (unset || ForeColour() != bgr) {
        setForeground(0, colourFromBgr(bgr));
    }
}

bool MapNode::Bold() const { return font(0).bold(); }

void MapNode::setBold(bool bold)
{
    if (Bold() == bold)
        return;
    QFont f = font(0);
    f.setBold(bold);
    setFont(0, f);
}

MapNode* MapNode::Parent() const { return static_cast<MapNode*>(parent()); }

MapNode* MapNode::Child(int32_t index) const { return static_cast<MapNode*>(child(index)); }

MapNode* MapNode::FirstChild() const { return childCount() > 0 ? Child(0) : nullptr; }

MapNode* MapNode::NextSibling() const
{
    if (auto* p = parent()) {
        const int i = p->indexOfChild(const_cast<MapNode*>(this));
        return i + 1 < p->childCount() ? static_cast<MapNode*>(p->child(i + 1)) : nullptr;
    }
    if (auto* tree = treeWidget()) {
        const int i = tree->indexOfTopLevelItem(const_cast<MapNode*>(this));
        return i + 1 < tree->topLevelItemCount() ? static_cast<MapNode*>(tree->topLevelItem(i + 1)) : nullptr;
    }
    return nullptr;
}

void MapNode::EnsureVisible()
{
    for (auto* p = parent(); p; p = p->parent())
        p->setExpanded(true);
    if (auto* tree = treeWidget())
        tree->scrollToItem(this);
}

// ---- MapTreeView ------------------------------------------------------------------------

MapTreeView::MapTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

MapTreeView::~MapTreeView()
{
    // The nodes go with the widget; nobody is told any more.
    nodeRemoved_ = nullptr;
    Clear();
}

MapNode* MapTreeView::Add(MapNode* parent, const std::string& key, const std::string& text)
{
    if (index_.count(std::string_view(key)))
        throw AutomationError(errNodeKeyNotUnique, "Key is not unique in collection");
    auto* node = new MapNode(this, key);
    if (!text.empty())
        node->setText(text);  // before the node is in the tree: no change to announce
    index_.emplace(key, node);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

MapNode* MapTreeView::Add(std::string_view parentKey, const std::string& key, const std::string& text)
{
    return Add(NodeAt(parentKey), key, text);
}

MapNode* MapTreeView::Node(std::string_view key) const
{
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : it->second;
}

MapNode* MapTreeView::NodeAt(std::string_view key) const
{
    if (auto* n = Node(key))
        return n;
    throw AutomationError(errNodeNotFound, "Element not found");
}

bool MapTreeView::Remove(std::string_view key)
{
    auto* node = Node(key);
    if (!node)
        return false;
    delete node;  // takes the nodes below it, each telling forget()
    return true;
}

void MapTreeView::Clear()
{
    // Every node goes: the listener hears each key, the index is emptied at once.
    clearing_ = true;
    if (nodeRemoved_)
        for (const auto& entry : index_)
            nodeRemoved_(entry.first);
    index_.clear();
    clear();
    clearing_ = false;
}

void MapTreeView::forget(MapNode* node)
{
    if (clearing_)
        return;
    auto it = index_.find(std::string_view(node->Key()));
    if (it == index_.end() || it->second != node)
        return;
    index_.erase(it);
    if (nodeRemoved_)
        nodeRemoved_(node->Key());
}

MapNode* MapTreeView::SelectedNode() const
{
    const auto items = selectedItems();
    if (!items.isEmpty())
        return static_cast<MapNode*>(items.front());
    return nullptr;
}

void MapTreeView::setSelectedNode(MapNode* node)
{
    if (!node) {
        clearSelection();
        return;
    }
    setCurrentItem(node);
    node->setSelected(true);
}

void MapTreeView::SortChildren(MapNode* node)
{
    if (node)
        node->sortChildren(0, Qt::AscendingOrder);
}

}  // namespace kapp
