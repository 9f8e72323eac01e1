// The map window's tree events that highlight (a click, an expansion, a collapse) and
// its highlight and tracer-arrow procedures, done by MapHighlight.

#include "app/mapwindow/tree_form.h"
#include "app/mapwindow/tree_form_scopes.h"

#include "app/errortrap/app_trap.h"
#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/tree_part.h"
#include "app/mapnodes/tree_parts.h"
#include "app/mapwindow/map_content.h"
#include "app/mapwindow/map_highlight.h"
#include "app/settings/settings.h"

#include "engine/model/model_types.h"

TRK_MODULE("TreeForm")

namespace kapp {

void TreeForm::TreeView1_NodeClick(MapNode* node)
{
    if (!TreeEventsOn() || !node)
        return;
    EventsOffScope muted(*content_);
    reportingErrors([&] {
        PartRef part = Parts().Item(node->Key());
        refresh_status_bar(part.get());
        highlight_->clicked(*part);
        TreeView1->setSelectedNode(node);
    });
}

void TreeForm::TreeView1_Expand(MapNode* node)
{
    if (!TreeEventsOn() || !node)
        return;
    EventsOffScope muted(*content_);
    reportingErrors([&] { highlight_->expanded(*node); });
}

void TreeForm::expandedTogether(const std::vector<MapNode*>& nodes)
{
    if (!TreeEventsOn() || settings().HighLightExpanded() != klvHighlightAllExpanded)
        return;
    highlight_->expandedTogether(nodes, [this](MapNode* node) { TreeView1_Expand(node); });
}

void TreeForm::TreeView1_Collapse(MapNode* node)
{
    if (!TreeEventsOn() || !node)
        return;
    EventsOffScope muted(*content_);
    reportingErrors([&] { highlight_->collapsed(*node); });
}

void TreeForm::collapse_except_current_path() { highlight_->collapseExceptPath(); }

void TreeForm::redraw_tracers() { highlight_->redrawTracers(); }

void TreeForm::RemoveAllTracers() { MapHighlight::removeAllTracers(); }

}  // namespace kapp
