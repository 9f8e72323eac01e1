// Highlighting that follows the user's clicks, expansions and collapses under the
// highlight mode, and the spreadsheet's tracer arrows for the highlighted, expanded or
// clicked range items. Arrows belong to the host's worksheets and outlive the map.

#include "app/mapwindow/tree_form.h"
#include "app/mapwindow/tree_form_scopes.h"

#include "app/errortrap/app_trap.h"
#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/tree_part.h"
#include "app/mapnodes/tree_parts.h"
#include "app/settings/settings.h"

#include "engine/model/model_types.h"

#include <xl/application.h>
#include <xl/range.h>
#include <xl/sheets.h>
#include <xl/workbook.h>
#include <xl/workbooks.h>
#include <xl/worksheet.h>

#include <algorithm>

TRK_MODULE("TreeForm")

namespace kapp {

namespace {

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

}  // namespace

void TreeForm::TreeView1_NodeClick(MapNode* node)
{
    if (!TreeEventsOn_ || !node)
        return;
    EventsOffScope muted(*this);
    reportingErrors([&] {
        PartRef part = Parts_->Item(node->Key());
        refresh_status_bar(part.get());
        const int32_t mode = settings().HighLightExpanded();
        if (mode == klvHighlightCurrentPath) {
            FreezeScope frozen(*this);
            remove_highlight(*Parts_->Item("Root"));
            for (PartRef p = part; p; p = p->Parent())
                p->setHighlighted(true);
            if (settings().ShowTracerArrows())
                redraw_tracers();
            frozen.end();
        } else if (mode == klvHighlightAllExpanded && settings().ShowTracerArrows()) {
            show_node_tracers(*part);
        }
        TreeView1->setSelectedNode(node);
    });
}

void TreeForm::TreeView1_Expand(MapNode* node)
{
    if (!TreeEventsOn_ || !node)
        return;
    EventsOffScope muted(*this);
    reportingErrors([&] {
        if (settings().HighLightExpanded() != klvHighlightAllExpanded)
            return;
        PartRef part = Parts_->Item(node->Key());
        part->setHighlighted(true);
        if (settings().ShowTracerArrows())
            show_node_tracers(*part);
    });
}

void TreeForm::expandedTogether(const std::vector<MapNode*>& nodes)
{
    if (!TreeEventsOn_ || settings().HighLightExpanded() != klvHighlightAllExpanded)
        return;
    // Without tracer arrows, a node not shown yet is highlighted when its part is made.
    const bool tracers = settings().ShowTracerArrows();
    TreeBulkChange bulk(TreeView1);
    for (MapNode* node : nodes) {
        if (!tracers && !node->madePart() && TreeView1->nodes().hasEntry(*node))
            TreeView1->nodes().setPendingHighlight(*node);
        else
            TreeView1_Expand(node);
    }
}

void TreeForm::TreeView1_Collapse(MapNode* node)
{
    if (!TreeEventsOn_ || !node)
        return;
    EventsOffScope muted(*this);
    reportingErrors([&] {
        PartRef part = Parts_->Item(node->Key());
        part->setHighlighted(false);
        if (settings().ShowTracerArrows())
            remove_tracers_below(*part);
    });
}

void TreeForm::collapse_except_current_path()
{
    APP_PROC("collapse_except_current_path");
    MapNode* selected = nullptr;
    TRK(selected = TreeView1->SelectedNode());
    if (!selected)
        return;
    FreezeScope frozen(*this);
    EventsOffScope muted(*this);
    std::vector<MapNode*> expanded;
    TreeView1->nodes().forEach([&](MapNode& node) {
        if (node.Expanded())
            expanded.push_back(&node);
    });
    for (MapNode* node : expanded) {
        TRK(node->setExpanded(false));
        TRK(Parts_->Item(node->Key())->setHighlighted(false));
    }
    TRK(selected->EnsureVisible());
    PartRef onPath;
    TRK(onPath = Parts_->Item(selected->Key()));
    for (; onPath; onPath = onPath->Parent())
        TRK(onPath->setHighlighted(true));
    TRK(TreeView1->setSelectedNode(selected));
    TRK_IF(settings().ShowTracerArrows()) TRK(redraw_tracers());
}

void TreeForm::remove_highlight(TreePart& part)
{
    APP_PROC("remove_highlight");
    TRK(part.setHighlighted(false));
    // Down the highlighted children only; a highlighted node below one that is not keeps
    // its flag. Explicitly stacked: a map may be deeper than the call stack allows.
    std::vector<PartRef> pending;
    TRK(pending = children(part));
    while (!pending.empty()) {
        PartRef child = pending.back();
        pending.pop_back();
        bool highlighted = false;
        TRK(highlighted = child->Highlighted());
        if (!highlighted)
            continue;
        TRK(child->setHighlighted(false));
        std::vector<PartRef> below;
        TRK(below = children(*child));
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
}

void TreeForm::remove_tracers_below(TreePart& part)
{
    trk::ignoreErrors([&] {
        showPrecedents(part, true);
        std::vector<PartRef> pending = children(part);
        std::reverse(pending.begin(), pending.end());
        while (!pending.empty()) {
            PartRef child = pending.back();
            pending.pop_back();
            showPrecedents(*child, true);
            std::vector<PartRef> below;
            trk::ignoreErrors([&] { below = children(*child); });
            pending.insert(pending.end(), below.rbegin(), below.rend());
        }
    });
}

void TreeForm::show_node_tracers(TreePart& part) { showPrecedents(part, false); }

void TreeForm::redraw_tracers()
{
    RemoveAllTracers();
    trk::ignoreErrors([&] {
        // A part not made yet is not highlighted.
        for (const PartRef& part : Parts_->madeItems())
            if (part->Highlighted())
                showPrecedents(*part, false);
    });
}

void TreeForm::RemoveAllTracers()
{
    trk::ignoreErrors([&] {
        xl::ApplicationPtr app = hostApplication();
        if (!app)
            return;
        auto books = app->Workbooks();
        for (int32_t b = 1; b <= books->Count(); ++b) {
            auto sheets = books->Item(b)->Worksheets();
            for (int32_t s = 1; s <= sheets->Count(); ++s)
                trk::ignoreErrors([&] {
                    if (auto ws = automation::objectAs<xl::Worksheet>(sheets->Item(s)))
                        ws->ClearArrows();
                });
        }
    });
}

}  // namespace kapp
