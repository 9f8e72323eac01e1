// The precedents that intelligent drilling left out below a node: shown on request
// (keyed by the node's key, "S" and a counter) and hidden again.

#include "app/errortrap/app_trap.h"
#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/node_map.h"
#include "app/mapnodes/tree_part.h"
#include "app/mapnodes/tree_parts.h"
#include "engine/model/model_parts.h"

#include <string>

TRK_MODULE("TreePart")

namespace kapp {

bool TreePart::intelligent_drilling_used() const { return cell_ && cell_->IntelligentDrillingUsed(); }

int32_t TreePart::IntelligentDrillingStatus()
{
    int32_t result = 0;
    APP_FUNC("IntelligentDrillingStatus[Get]", result);
    if (!intelligent_drilling_used())
        return result;
    TRK(result = AllPrecedentsShown_ ? 2 : 1);
    return result;
}

void TreePart::ApplyKeensifting(bool apply)
{
    APP_PROC("ApplyKeensifting");
    if (!intelligent_drilling_used() || apply != AllPrecedentsShown_)
        return;
    if (apply)
        TRK(hideSiftedPrecedents());
    else
        TRK(showSiftedPrecedents());
}

namespace {

// Whether the precedent list holds an item under the key (without regard to case).
bool holds(const std::shared_ptr<klv::ModelParts>& list, const std::string& key)
{
    bool found = false;
    trk::ignoreErrors([&] { found = list && list->Item(key) != nullptr; });
    return found;
}

}  // namespace

void TreePart::hideSiftedPrecedents()
{
    APP_PROC("hideSiftedPrecedents");
    TreePartList children;
    TRK(children = Children());
    if (children) {
        const auto direct = cell_->DirectPrecedents();
        for (const auto& child : *children) {
            std::string key;
            TRK(key = child->ModelPart_UniqueKey());
            // The node goes with every node below it, and their entries with them.
            if (!holds(direct, key))
                TRK(map_.Parts().Remove(child->NodeKey()));
        }
    }
    TRK(AllPrecedentsShown_ = false);
}

void TreePart::showSiftedPrecedents()
{
    APP_PROC("showSiftedPrecedents");
    int32_t counter = 0;
    TRK(node()->setExpanded(false));
    std::shared_ptr<klv::ModelParts> all;
    TRK(all = cell_->AllPrecedents());
    const auto direct = cell_->DirectPrecedents();
    if (all) {
        for (const auto& precedent : *all) {
            std::string uniqueKey;
            TRK(uniqueKey = precedent->UniqueKey());
            if (holds(direct, uniqueKey))
                continue;
            auto part = std::make_shared<TreePart>(map_);
            TRK(part->setAssociatedCell(precedent));
            const std::string key = NodeKey_ + "S" + std::to_string(counter++);
            TRK(part->setAssociatedNode(map_.Parts().View()->Add(node(), key)));
            TRK(precedent->SetResultsValues());
            TRK(part->RecalculateText());
            TRK(part->AssociatedNode()->EnsureVisible());
            TRK(map_.Parts().Add(part));
        }
    }
    TRK(MapTreeView::SortChildren(node()));
    TRK(node()->setExpanded(true));
    TRK(AllPrecedentsShown_ = true);
}

}  // namespace kapp
