// The node's text, colour and highlight, composed from its item and the display options.

#include "app/errortrap/app_trap.h"
#include "app/mapnodes/map_context.h"
#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/node_map.h"
#include "app/mapnodes/node_text.h"
#include "app/mapnodes/tree_part.h"
#include "app/mapnodes/tree_parts.h"

#include <automation/error.h>

TRK_MODULE("TreePart")

namespace kapp {

// Picks the item that locations are told against, composes the three texts from the item, that
// item and the display options, then stores them and puts text, colour and weight on the node. The
// root is told against itself, so it shows its short address (" [B6] "). In an inputs-only map
// every node is told against the root's item; elsewhere each node is told against its parent's
// item. A missing parent or reference item raises NoObject.
void TreePart::RecalculateText()
{
    APP_PROC("RecalculateText");
    if (!cell_)
        return;  // a placeholder keeps the text it was given
    auto& texts = appTexts();
    auto& options = appSettings();
    klv::ModelPart& item = *cell_;

    // The item against which the location is told.
    klv::ModelPartRef reference;
    // Read from the nodes, so that composing a node never makes the parts above it.
    TRK({
        if (node()->Key() == "Root")
            reference = cell_;
        else if (map_.InputsOnly())
            reference = map_.Parts().View()->NodeAt("Root")->Item();
        else {
            MapNode* parent = node()->Parent();
            if (!parent)
                throw automation::AutomationError(automation::err::NoObject);
            reference = parent->Item();
        }
        if (!reference)
            throw automation::AutomationError(automation::err::NoObject);
    });

    NodeText text;
    TRK(text = composeNodeText(item, *reference, options, texts));
    TRK(TitleText_ = std::move(text.title));
    TRK(StandardText_ = std::move(text.standard));
    TRK(HighlightOnlyText_ = std::move(text.highlightOnly));
    // The colours are set before the highlight is applied because the apply step reads them.
    TRK(RefreshNodeColour());
    TRK(apply_highlight_or_not());
}

// Gives the normal and highlight colours the same value, taken from the cell's state; without a
// cell it raises NoObject.
void TreePart::RefreshNodeColour()
{
    APP_PROC("RefreshNodeColour");
    uint32_t colour = nodecolour::Black;
    TRK({
        if (!cell_)
            throw automation::AutomationError(automation::err::NoObject);
        colour = nodeColour(*cell_);
    });
    TRK(HighlightColour_ = NormalColour_ = colour);
}

bool TreePart::Highlighted() const
{
    bool result = false;
    APP_FUNC("Highlighted[Get]", result);
    TRK(result = Highlighted_);
    return result;
}

void TreePart::setHighlighted(bool highlighted)
{
    APP_PROC("Highlighted[Let]");
    // An unchanged value returns at once, so text that other code put on the node stays until the
    // next recompose.
    if (highlighted == Highlighted_)
        return;
    TRK(Highlighted_ = highlighted);
    TRK(apply_highlight_or_not());
}

void TreePart::apply_highlight_or_not()
{
    APP_PROC("apply_highlight_or_not");
    TRK({
        MapNode* n = node();
        if (Highlighted_) {
            // The highlight-only text is appended to the standard text: with value and formula
            // shown only when highlighted, "Sales.Jan [B5] " becomes "Sales.Jan [B5] = 100
            // (=SUM(B1:B4))".
            n->setText(StandardText_ + HighlightOnlyText_);
            n->setForeColour(HighlightColour_);
        } else {
            n->setText(StandardText_);
            n->setForeColour(NormalColour_);
        }
        n->setBold(Highlighted_);
    });
}

// A title, value or results change recomposes the whole text.
void TreePart::associated_cell_TitleChanged()
{
    APP_PROC("associated_cell_TitleChanged");
    TRK(RecalculateText());
}

void TreePart::associated_cell_ValueChanged()
{
    APP_PROC("associated_cell_ValueChanged");
    TRK(RecalculateText());
}

void TreePart::associated_cell_AfterSetResults()
{
    APP_PROC("associated_cell_AfterSetResults");
    TRK(RecalculateText());
}

void TreePart::associated_cell_FormulaChanged()
{
    APP_PROC("associated_cell_FormulaChanged");
    // A formula change only sets the flag; the text is not recomposed here.
    TRK(FormulaChanged_ = true);
}

}  // namespace kapp
