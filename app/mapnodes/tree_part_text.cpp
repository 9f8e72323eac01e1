// The node's text, colour and highlight, composed from its item and the display options.

#include "app/errortrap/app_trap.h"
#include "app/mapnodes/map_context.h"
#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/node_map.h"
#include "app/mapnodes/tree_part.h"
#include "app/mapnodes/tree_parts.h"

#include <automation/error.h>

TRK_MODULE("TreePart")

namespace kapp {

namespace {

std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Appends a piece to the always-shown or the highlight-only text, as its option says.
void place(int32_t option, const std::string& piece, std::string& standard, std::string& highlightOnly)
{
    if (option == klvAlwaysDisplayInResults)
        standard += piece;
    else if (option == klvDisplayInResultsWhenHighlighted)
        highlightOnly += piece;
}

}  // namespace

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

    std::string value;
    TRK({
        const std::string shown = item.Text();
        if (!item.Exists())
            value = texts.TextLocal(33);
        else if (item.IsUnknown())
            value = texts.TextLocal(14);
        else if (item.value().isNull())
            value = texts.TextLocal(38);
        else if (shown.empty())
            value = texts.TextLocal(28);
        else if (item.value().isError())
            value = texts.TextLocal(66);
        else
            value = "= " + trimmed(shown) + " ";
    });

    TRK(TitleText_ = item.Title());

    std::string location;
    TRK({
        std::string address = item.AddressShortLocal();
        if (item.WorkSheetName() != reference->WorkSheetName())
            address = item.AddressLongLocal(klv::klvaddressSheet);
        if (item.WorkBookName() != reference->WorkBookName())
            address = item.AddressLongLocal(klv::klvaddressBook);
        if (options.DisplayPath() && item.WorkBookPath() != reference->WorkBookPath())
            address = item.AddressLongLocal(klv::klvaddressPath);
        location = " [" + address + "]";
    });

    std::string formula;
    TRK({
        if (item.IsUnknown())
            formula = options.CellValue() == klvNeverDisplayInResults ? " (" + texts.TextLocal(14) + ")" : "";
        else if (item.FormulaHidden())
            formula = " (" + texts.TextLocal(75) + ") ";
        else if (item.IsConstant())
            formula = item.HasError() ? " (" + item.FormulaLocal() + ") - " + texts.TextLocal(37) : texts.TextLocal(23);
        else
            formula = " (" + item.FormulaLocal() + ")";
    });

    TRK({
        StandardText_.clear();
        HighlightOnlyText_.clear();
        place(options.CellName(), TitleText_, StandardText_, HighlightOnlyText_);
        place(options.CellLocation(), location + " ", StandardText_, HighlightOnlyText_);
        place(options.CellValue(), value, StandardText_, HighlightOnlyText_);
        place(options.CellFormula(), formula, StandardText_, HighlightOnlyText_);
    });
    TRK({
        if (item.IntelligentDrillingUsed() && !item.DirectPrecedents() && !item.IsConstant())
            HighlightOnlyText_ += " (" + texts.TextLocal(34) + ")";
    });
    TRK(RefreshNodeColour());
    TRK(apply_highlight_or_not());
}

void TreePart::RefreshNodeColour()
{
    APP_PROC("RefreshNodeColour");
    uint32_t colour = nodecolour::Black;
    TRK({
        if (!cell_)
            throw automation::AutomationError(automation::err::NoObject);
        const klv::ModelPart& item = *cell_;
        if (!item.Exists() || item.HasError())
            colour = nodecolour::Red;
        else if (item.IsConstant())
            colour = nodecolour::DarkGreen;
        else if (item.IsUnknown())
            colour = nodecolour::Violet;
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
            n->setText(StandardText_ + HighlightOnlyText_);
            n->setForeColour(HighlightColour_);
        } else {
            n->setText(StandardText_);
            n->setForeColour(NormalColour_);
        }
        n->setBold(Highlighted_);
    });
}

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
    TRK(FormulaChanged_ = true);
}

}  // namespace kapp
