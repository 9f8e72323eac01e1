// Highlighting that follows the user's clicks, expansions and collapses under the
// highlight mode, and the spreadsheet's tracer arrows.

#include "app/mapwindow/map_highlight.h"

#include "app/errortrap/app_trap.h"
#include "app/mapnodes/map_context.h"
#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/tree_part.h"
#include "app/mapnodes/tree_parts.h"
#include "app/mapwindow/map_content.h"

#include "engine/drill/depth_first_walk.h"
#include "engine/model/model_types.h"

#include <xl/application.h>
#include <xl/range.h>
#include <xl/sheets.h>
#include <xl/workbook.h>
#include <xl/workbooks.h>
#include <xl/worksheet.h>

#include <vector>

TRK_MODULE("TreeForm")

namespace kapp {

namespace {

using PartRef = MapContent::PartRef;

// One level more (or, with remove, one level less) of the arrows of a range item.
void showPrecedents(TreePart& part, bool remove)
{
    trk::ignoreErrors([&] {
        if (part.ModelPart_ObjectType() != "Range")
            return;
        if (auto range = automation::objectAs<xl::Range>(part.ModelPart_UnderlyingObject()))
            range->ShowPrecedents(remove);
    });
}

Settings& options() { return *globals().AppSettings; }

// Visits the parts below `part` depth first, in the map's order, with the one walker (a
// map may be deeper than the call stack allows); visit tells whether to go below a part.
template <class Visit>
void walkBelow(TreePart& part, Visit&& visit)
{
    struct Step {
        std::vector<PartRef> children;
        std::size_t next = 0;
    };
    klv::DepthFirstWalk<Step> walk;
    walk.push(Step{MapContent::children(part)});
    walk.run(
        [&](PartRef&& child, Step&) {
            if (visit(*child))
                walk.push(Step{MapContent::children(*child)});
        },
        [](Step& step) { return step.next < step.children.size() ? step.children[step.next++] : PartRef(); },
        [](Step&) {});
}

}  // namespace

void MapHighlight::clicked(TreePart& part)
{
    const int32_t mode = options().HighLightExpanded();
    if (mode == klvHighlightCurrentPath) {
        MapContent::FreezeScope frozen(content_);
        removeHighlight(*content_.Parts().Item("Root"));
        for (PartRef p = part.shared_from_this(); p; p = p->Parent())
            p->setHighlighted(true);
        if (options().ShowTracerArrows())
            redrawTracers();
        frozen.end();
    } else if (mode == klvHighlightAllExpanded && options().ShowTracerArrows()) {
        showNodeTracers(part);
    }
}

void MapHighlight::expanded(MapNode& node)
{
    if (options().HighLightExpanded() != klvHighlightAllExpanded)
        return;
    PartRef part = content_.Parts().Item(node.Key());
    part->setHighlighted(true);
    if (options().ShowTracerArrows())
        showNodeTracers(*part);
}

void MapHighlight::expandedTogether(const std::vector<MapNode*>& nodes, const std::function<void(MapNode*)>& expandOne)
{
    const bool tracers = options().ShowTracerArrows();
    MapTreeView& view = content_.view();
    TreeBulkChange bulk(&view);
    for (MapNode* node : nodes) {
        if (!tracers && !node->madePart() && view.nodes().hasEntry(*node))
            view.nodes().setPendingHighlight(*node);
        else
            expandOne(node);
    }
}

void MapHighlight::collapsed(MapNode& node)
{
    PartRef part = content_.Parts().Item(node.Key());
    part->setHighlighted(false);
    if (options().ShowTracerArrows())
        removeTracersBelow(*part);
}

void MapHighlight::collapseExceptPath()
{
    APP_PROC("collapse_except_current_path");
    MapTreeView& view = content_.view();
    MapNode* selected = nullptr;
    TRK(selected = view.SelectedNode());
    if (!selected)
        return;
    MapContent::FreezeScope frozen(content_);
    MapContent::EventsOffScope muted(content_);
    std::vector<MapNode*> expanded;
    view.nodes().forEach([&](MapNode& node) {
        if (node.Expanded())
            expanded.push_back(&node);
    });
    for (MapNode* node : expanded) {
        TRK(node->setExpanded(false));
        TRK(content_.Parts().Item(node->Key())->setHighlighted(false));
    }
    TRK(selected->EnsureVisible());
    PartRef onPath;
    TRK(onPath = content_.Parts().Item(selected->Key()));
    for (; onPath; onPath = onPath->Parent())
        TRK(onPath->setHighlighted(true));
    TRK(view.setSelectedNode(selected));
    TRK_IF(options().ShowTracerArrows()) TRK(redrawTracers());
}

void MapHighlight::removeHighlight(TreePart& part)
{
    APP_PROC("remove_highlight");
    TRK(part.setHighlighted(false));
    // Down the highlighted children only; a highlighted node below one that is not keeps
    // its flag.
    auto unhighlight = [&](TreePart& child) {
        TRK_LEAVE_WITH([] { return false; });
        bool highlighted = false;
        TRK(highlighted = child.Highlighted());
        TRK_IF(highlighted) TRK(child.setHighlighted(false));
        return highlighted;
    };
    TRK(walkBelow(part, unhighlight));
}

void MapHighlight::removeTracersBelow(TreePart& part)
{
    trk::ignoreErrors([&] {
        showPrecedents(part, true);
        walkBelow(part, [](TreePart& child) {
            showPrecedents(child, true);
            return true;
        });
    });
}

void MapHighlight::showNodeTracers(TreePart& part) { showPrecedents(part, false); }

void MapHighlight::redrawTracers()
{
    removeAllTracers();
    trk::ignoreErrors([&] {
        // A part not made yet is not highlighted.
        for (const PartRef& part : content_.Parts().madeItems())
            if (part->Highlighted())
                showPrecedents(*part, false);
    });
}

void MapHighlight::removeAllTracers()
{
    trk::ignoreErrors([&] {
        xl::ApplicationPtr app = xlApp();
        if (!app)
            return;
        auto books = app->Workbooks();
        for (int32_t b = 1; b <= books->Count(); ++b) {
            auto sheets = books->Item(b)->Worksheets();
            for (int32_t s = 1; s <= sheets->Count(); ++s)
                trk::ignoreErrors([&] {
                    if (auto ws = sheets->worksheet(s))
                        ws->ClearArrows();
                });
        }
    });
}

}  // namespace kapp
