#include "engine/model/model_part_graph.h"

#include "engine/model/model_part.h"
#include "engine/model/model_parts.h"

namespace klv {

void ModelPartGraph::add(const std::shared_ptr<ModelPart>& part)
{
    if (!part || part->graph_ == this)
        return;
    part->graph_ = this;
    parts_.push_back(part);
}

void ModelPartGraph::releaseLinks()
{
    // Moved out first: releasing an item may release others, never this list.
    auto parts = std::move(parts_);
    parts_.clear();
    for (const auto& p : parts) {
        if (p->graph_ != this)
            continue;
        p->graph_ = nullptr;
        p->DirectPrecedents_.reset();
        if (p->rare_)
            p->rare_->AllPrecedents.reset();
        // Its lists are gone: a later drill that meets the item reads it afresh.
        p->CheckedForPrecedents_ = false;
    }
}

}  // namespace klv
