// Refresh after recalculation, as the map's tree undergoes it: the items of the nodes not
// shown yet marked to be read again, and a node's subtree brought in line with new
// one-level drills of its items.

#include "app/mapwindow/map_refresh.h"

#include "app/errortrap/app_trap.h"
#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/tree_part.h"
#include "app/mapnodes/tree_parts.h"
#include "app/mapwindow/map_content.h"

#include "engine/drill/depth_first_walk.h"
#include "engine/model/model_part.h"
#include "engine/model/model_parts.h"

#include <string>
#include <unordered_set>
#include <vector>

TRK_MODULE("TreeForm")

namespace kapp {

void MapRefresh::markUnshown()
{
    content_.view().nodes().forEach([](MapNode& node) {
        if (!node.madePart())
            if (const ModelPartRef item = node.Item())
                item->ForceResultsRecalc();
    });
}

// Reconciles a node's child nodes with its item's precedents as a new one-level drill
// finds them, comparing the items' unique keys: a child is kept while its item's key is
// among the new precedents, whatever object it is bound to. So an item shown under
// several parents is brought in line under each, and a precedent that goes and comes
// back is removed and added again. Only what the map shows is drilled again: a node
// never drilled (a leaf at the depth limit) is left to the user, and the drills open
// no linked book and ask nothing about one (a precedent in a book that is not open
// stays unresolved, and its node says so). Walked with a stack of its own (a map may be
// deeper than the call stack allows): a node's kept children are reconciled before its
// new precedents are added below it.
void MapRefresh::reconcile(const std::shared_ptr<TreePart>& start)
{
    APP_PROC("check_for_keensifting");
    using PartRef = std::shared_ptr<TreePart>;
    struct Frame {
        PartRef part;
        std::vector<PartRef> children;  // still to reconcile
        std::size_t next = 0;
        std::vector<ModelPartRef> fresh;  // precedents to add once the children are done
        std::unordered_set<std::string> shown;
    };
    klv::DepthFirstWalk<Frame> walk;
    // Reconciles the part's children against a new drill and stacks the part, unless it
    // is done with at once.
    auto open = [&](const PartRef& part) {
        bool placeholder = false;
        TRK(placeholder = part->IsPlaceHolder());
        if (placeholder)
            return;
        // An unresolved item (in a book not open) exists for none of the host's objects;
        // whether it stays is its parent's drill's to say, which found it again.
        bool unknown = false;
        TRK(unknown = part->ModelPart_IsUnknown());
        bool exists = true;
        TRK_IF(!unknown) TRK(exists = part->ModelPart_Exists());
        if (!exists) {
            TRK(content_.Parts().Remove(part->NodeKey()));
            return;
        }
        Frame frame{part, {}, 0, {}, {}};
        if (unknown) {
            TRK(frame.children = MapContent::children(*part));
            walk.push(std::move(frame));
            return;
        }
        bool drilledBefore = false;
        TRK(drilledBefore = part->HasChildren() || part->AssociatedCell()->CheckedForPrecedents());
        if (!drilledBefore)
            return;
        ModelPartRef drilled = drill_(part->AssociatedCell());
        std::shared_ptr<klv::ModelParts> fresh;
        TRK(fresh = drilled ? drilled->DirectPrecedents() : nullptr);
        std::unordered_set<std::string> freshKeys;
        if (fresh) {
            for (const ModelPartRef& p : *fresh) {
                TRK(freshKeys.insert(p->UniqueKey()));
                frame.fresh.push_back(p);
            }
        }
        std::vector<PartRef> children;
        TRK(children = MapContent::children(*part));
        for (const PartRef& child : children) {
            std::string key;
            TRK(key = child->ModelPart_UniqueKey());
            if (freshKeys.contains(key))
                frame.shown.insert(key);
            else
                TRK(content_.Parts().Remove(child->NodeKey()));
        }
        TRK(frame.children = MapContent::children(*part));
        walk.push(std::move(frame));
    };

    open(start);
    const auto stop = [&] { walk.stop(); };
    walk.run(
        [&](const PartRef* slot, Frame&) {
            PartRef child = *slot;
            open(child);
        },
        // The next child's place in the list (the child itself may be empty).
        [](Frame& top) -> const PartRef* {
            return top.next < top.children.size() ? &top.children[top.next++] : nullptr;
        },
        [&](Frame& done) {
            TRK_LEAVE_WITH(stop);
            const std::string parentKey = done.part->NodeKey();
            for (const ModelPartRef& precedent : done.fresh) {
                std::string key;
                TRK(key = precedent->UniqueKey());
                if (done.shown.contains(key))
                    continue;
                done.shown.insert(key);
                PartRef child;
                TRK(child = content_.addPart(precedent, parentKey, parentKey + key));
                TRK(precedent->ForceResultsRecalc());
                TRK(precedent->SetResultsValues());
                TRK(child->RecalculateText());
                TRK(content_.Parts().Add(child));
            }
        });
}

}  // namespace kapp
