#include "app/mapnodes/map_node.h"

#include "app/mapnodes/map_tree_model.h"
#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/tree_part.h"

namespace kapp {

namespace {
const std::string kNoTag;
}

NodeDetail& MapNode::detail() const
{
    if (!detail_)
        detail_ = std::make_unique<NodeDetail>();
    return *detail_;
}

NodeDetail& MapNode::shownDetail() const
{
    if (!detail_ || !detail_->made)
        model_->makePart(const_cast<MapNode&>(*this));
    return detail();
}

void MapNode::changed() const
{
    if (model_)
        model_->nodeChanged(*this);
}

std::string MapNode::Key() const
{
    if (flags_ & fNumbered)
        return "R" + std::to_string(number_);
    return model_ ? model_->keyOf(*this) : std::string();
}

const std::string& MapNode::Tag() const { return detail_ ? detail_->tag : kNoTag; }

void MapNode::setTag(std::string tag) { detail().tag = std::move(tag); }

std::string MapNode::Text() const { return shownDetail().text.toStdString(); }

void MapNode::setText(const std::string& text)
{
    QString t = QString::fromStdString(text);
    NodeDetail& d = detail();
    if (d.text == t)
        return;
    d.text = std::move(t);
    changed();
}

uint32_t MapNode::ForeColour() const { return shownDetail().colour; }

void MapNode::setForeColour(uint32_t bgr)
{
    NodeDetail& d = detail();
    if (d.colour == bgr)
        return;
    d.colour = bgr;
    changed();
}

bool MapNode::Bold() const { return shownDetail().bold; }

void MapNode::setBold(bool bold)
{
    NodeDetail& d = detail();
    if (d.bold == bold)
        return;
    d.bold = bold;
    changed();
}

void MapNode::setExpanded(bool expanded) { model_->setExpanded(this, expanded); }

MapNode* MapNode::Parent() const { return model_->node(parent_); }

MapNode* MapNode::Child(int32_t index) const
{
    if (index < 0 || static_cast<uint32_t>(index) >= count_)
        return nullptr;
    MapNode* c = model_->node(first_);
    for (int32_t i = 0; i < index && c; ++i)
        c = model_->node(c->next_);
    return c;
}

MapNode* MapNode::FirstChild() const { return model_->node(first_); }

MapNode* MapNode::NextSibling() const { return model_->node(next_); }

void MapNode::EnsureVisible() { model_->view()->showNode(this); }

MapTreeView* MapNode::View() const { return model_ ? model_->view() : nullptr; }

std::shared_ptr<klv::ModelPart> MapNode::Item() const
{
    if (TreePart* p = madePart())
        return p->AssociatedCell();
    return item_;
}

void MapNode::setItem(std::shared_ptr<klv::ModelPart> item)
{
    item_ = std::move(item);
    model_->setEntry(*this, true);
}

}  // namespace kapp
