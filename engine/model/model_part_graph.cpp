#include "engine/model/model_part_graph.h"

#include "engine/model/model_part.h"
#include "engine/model/model_parts.h"

#include <cassert>

namespace klv {

void ModelPartGraph::add(const std::shared_ptr<ModelPart>& part)
{
    if (!part || part->graph_ == this)
        return;
    part->graph_ = this;
    parts_.push_back(part);
}

void ModelPartGraph::adopt(std::shared_ptr<ModelParts> analysed)
{
    assert(!analysed_);
    analysed_ = std::move(analysed);
    if (analysed_)
        analysed_->keepRemovedIn(&removed_);
}

void ModelPartGraph::claim(const std::shared_ptr<ModelPart>& part)
{
    if (!part || part->graph_ == this)
        return;
    part->graph_ = this;
    ++claimed_;
}

void ModelPartGraph::settle()
{
    if (!analysed_ || analysed_.use_count() != 1)
        return;  // a client that holds the list still sees its items: the graph keeps it
    analysed_->keepRemovedIn(nullptr);
    analysed_->takeItems(taken_);
    analysed_.reset();
}

void ModelPartGraph::releaseLinks()
{
    settle();
    // Moved out first: releasing an item may release others, never these lists.
    auto analysed = std::move(analysed_);
    if (analysed)
        analysed->keepRemovedIn(nullptr);
    auto parts = std::move(parts_);
    auto removed = std::move(removed_);
    PartList taken;
    taken.takeAll(taken_);
    parts_.clear();
    removed_.clear();
    claimed_ = 0;
    auto release = [this](ModelPart& p) {
        if (p.graph_ != this)
            return;
        p.graph_ = nullptr;
        p.DirectPrecedents_.reset();
        if (p.rare_)
            p.rare_->AllPrecedents.reset();
        // Its lists are gone: a later drill that meets the item reads it afresh.
        p.CheckedForPrecedents_ = false;
    };
    for (const auto& p : parts)
        release(*p);
    for (const auto& p : removed)
        release(*p);
    for (std::size_t i = 0; i < taken.size(); ++i)
        release(*taken[i]);
    for (std::size_t i = 0; analysed && i < analysed->size(); ++i)
        release(*analysed->at(i));
}

}  // namespace klv
