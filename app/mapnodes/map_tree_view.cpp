#include "app/mapnodes/map_tree_view.h"

#include "app/errortrap/app_trap.h"

#include <automation/error.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyledItemDelegate>

#include <algorithm>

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

namespace {

// Draws a row as a tree draws it: indented by level, with the expander, then the text;
// below the last indented level the level number comes first.
class NodeDelegate : public QStyledItemDelegate {
public:
    explicit NodeDelegate(MapTreeView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int level = index.data(MapTreeModel::LevelRole).toInt();
        const int step = view_->indentation();
        const int indent = view_->indentOf(level);
        const QRect expander(option.rect.left() + indent * step, option.rect.top(), step, option.rect.height());
        if (index.data(MapTreeModel::ExpandableRole).toBool()) {
            // A small triangle in the text's colour, pointing down when open: drawn here,
            // since styles and style sheets draw branches for tree views only.
            const bool open = index.data(MapTreeModel::ExpandedRole).toBool();
            const qreal side = std::max<qreal>(5, expander.height() / 3.0);
            const QPointF c = QRectF(expander).center();
            QPolygonF mark;
            if (open)
                mark << QPointF(c.x() - side / 2, c.y() - side / 4) << QPointF(c.x() + side / 2, c.y() - side / 4)
                     << QPointF(c.x(), c.y() + side / 2 - side / 4);
            else
                mark << QPointF(c.x() - side / 4, c.y() - side / 2) << QPointF(c.x() - side / 4, c.y() + side / 2)
                     << QPointF(c.x() + side / 2 - side / 4, c.y());
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(option.palette.color(QPalette::Text));
            painter->drawPolygon(mark);
            painter->restore();
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        item.rect.setLeft(expander.right() + 1);
        if (level > indent)
            item.text = QStringLiteral("%1 \u203a ").arg(level + 1) + item.text;
        item.features &= ~QStyleOptionViewItem::HasDecoration;
        view_->style()->drawControl(QStyle::CE_ItemViewItem, &item, painter, view_);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // One height for every row (the view asks the first row only); the text's width
        // does not widen the list.
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(std::max(s.height(), option.fontMetrics.height() + 2));
        s.setWidth(1);
        return s;
    }

private:
    MapTreeView* view_;
};

}  // namespace

MapTreeView::MapTreeView(QWidget* parent) : QListView(parent), nodes_(new MapTreeModel(this))
{
    setModel(nodes_);
    setItemDelegate(new NodeDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (MapNode* n = nodeOf(i))
            emit nodeClicked(n);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (MapNode* n = nodeOf(i))
            emit nodeDoubleClicked(n);
    });
    connect(nodes_, &MapTreeModel::expandedChanged, this, [this](MapNode* n, bool expanded) {
        if (expanded)
            emit nodeExpanded(n);
        else
            emit nodeCollapsed(n);
    });
    connect(nodes_, &MapTreeModel::expandedAll, this, &MapTreeView::nodesExpanded);
    // The selection outlives a remaking of the rows.
    connect(nodes_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { keptSelection_ = SelectedNode(); });
    connect(nodes_, &QAbstractItemModel::modelReset, this, [this] {
        MapNode* kept = nodes_->count() > 0 ? keptSelection_ : nullptr;
        keptSelection_ = nullptr;
        if (const int row = kept ? nodes_->rowOf(kept) : -1; row >= 0) {
            setCurrentIndex(nodes_->index(row));
            selectionModel()->select(nodes_->index(row), QItemSelectionModel::ClearAndSelect);
        }
    });
}

MapTreeView::~MapTreeView()
{
    // The nodes go with the widget; nobody is told any more.
    nodes_->removed = nullptr;
    nodes_->maker = nullptr;
}

int MapTreeView::indentation() const { return std::max(12, fontMetrics().height()); }

int MapTreeView::indentOf(int level) const
{
    const int room = std::max(1, viewport()->width() / (3 * indentation()));
    return std::min({level, kIndentedLevels, room});
}

QRect MapTreeView::expanderRect(const QModelIndex& index) const
{
    const QRect row = visualRect(index);
    const int step = indentation();
    return QRect(row.left() + indentOf(index.data(MapTreeModel::LevelRole).toInt()) * step, row.top(), step,
                 row.height());
}

MapNode* MapTreeView::Add(MapNode* parent, const std::string& key, const std::string& text)
{
    return nodes_->add(parent, key, text);
}

MapNode* MapTreeView::Add(std::string_view parentKey, const std::string& key, const std::string& text)
{
    return Add(NodeAt(parentKey), key, text);
}

MapNode* MapTreeView::Node(std::string_view key) const { return nodes_->find(key); }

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
    if (scrollTarget_)
        scrollTarget_ = nullptr;
    nodes_->remove(node);
    return true;
}

void MapTreeView::Clear()
{
    scrollTarget_ = nullptr;
    nodes_->clear();
}

MapNode* MapTreeView::SelectedNode() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
    return rows.isEmpty() ? nullptr : nodeOf(rows.front());
}

void MapTreeView::setSelectedNode(MapNode* node)
{
    if (!node) {
        clearSelection();
        return;
    }
    // As a tree does, the nodes above a node made current are expanded.
    nodes_->expandAbove(node);
    const int row = nodes_->rowOf(node);
    if (row < 0)
        return;
    const QModelIndex at = nodes_->index(row);
    setCurrentIndex(at);
    selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
}

void MapTreeView::SortChildren(MapNode* node)
{
    if (node)
        node->View()->nodes().sortChildren(node);
}

void MapTreeView::ExpandAll(MapNode* node) { nodes_->expandAll(node); }

void MapTreeView::showNode(MapNode* node)
{
    nodes_->expandAbove(node);
    scrollTarget_ = node;
    if (!updatesEnabled())
        return;  // scrolled when the painting lock ends
    if (const int row = nodes_->rowOf(node); row >= 0)
        scrollTo(nodes_->index(row));
    scrollTarget_ = nullptr;
}

void MapTreeView::endBulk()
{
    nodes_->endBulk();
    if (scrollTarget_ && updatesEnabled()) {
        if (const int row = nodes_->rowOf(scrollTarget_); row >= 0)
            scrollTo(nodes_->index(row));
        scrollTarget_ = nullptr;
    }
}

TreeBulkChange::~TreeBulkChange()
{
    trk::ignoreErrors([this] { view_->endBulk(); });
}

void MapTreeView::keyPressEvent(QKeyEvent* e)
{
    MapNode* n = nodeOf(currentIndex());
    if (!n) {
        QListView::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Asterisk:
        ExpandAll(n);
        return;
    case Qt::Key_Plus:
        n->setExpanded(true);
        return;
    case Qt::Key_Minus:
        n->setExpanded(false);
        return;
    case Qt::Key_Right:
        if (n->ChildCount() > 0 && !n->Expanded())
            n->setExpanded(true);
        else if (n->ChildCount() > 0)
            setSelectedNode(n->FirstChild());
        return;
    case Qt::Key_Left:
        if (n->Expanded() && n->ChildCount() > 0)
            n->setExpanded(false);
        else if (MapNode* p = n->Parent())
            setSelectedNode(p);
        return;
    default:
        QListView::keyPressEvent(e);
    }
}

void MapTreeView::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex at = indexAt(e->position().toPoint());
    if (at.isValid() && e->button() == Qt::LeftButton && expanderRect(at).contains(e->position().toPoint()) &&
        at.data(MapTreeModel::ExpandableRole).toBool()) {
        if (MapNode* n = nodeOf(at)) {
            if (n->ChildCount() > 0)
                n->setExpanded(!n->Expanded());
            else
                emit drillAsked(n);
        }
        e->accept();
        return;
    }
    QListView::mousePressEvent(e);
}

}  // namespace kapp
