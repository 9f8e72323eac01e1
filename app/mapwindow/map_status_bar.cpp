// The status bar: five panels describing one node (refresh state, warnings, drill
// state, formula, circular reference), the warnings that apply to an item, and the
// popup menus that three of the panels open.

#include "app/mapwindow/tree_form.h"
#include "app/mapwindow/tree_form_scopes.h"

#include "app/errortrap/app_trap.h"
#include "app/localisation/localisation.h"
#include "app/mapnodes/tree_part.h"
#include "app/settings/settings.h"

#include "engine/model/model_part.h"
#include "engine/model/model_types.h"

#include <xl/range.h>
#include <xl/validation.h>
#include <xl/worksheet.h>

#include <optional>

TRK_MODULE("TreeForm")

namespace kapp {

namespace {

void setPanel(StatusPanel* p, const QString& text, std::optional<int> bevel, bool enabled)
{
    p->setText(text);
    if (bevel)
        p->setBevel(*bevel);
    p->setEnabled(enabled);
}

}  // namespace

void TreeForm::refresh_status_bar(TreePart* part)
{
    APP_PROC("refresh_status_bar");
    if (!part)
        return;
    auto text = [this](int32_t number, bool blank = false) {
        QString t = QString::fromStdString(loc().TextLocal(number));
        return blank ? t + ' ' : t;
    };
    TRK(if (!part->IsPlaceHolder() && !part->ModelPart_ResultsSet()) part->ModelPart_SetResultsValues());
    TRK(setPanel(panel("PanelRefresh"), text(NeedsRefresh_ ? 46 : 55), StatusPanel::Raised, true));
    if (part->IsPlaceHolder()) {
        TRK(setPanel(panel("PanelWarnings"), QString(), StatusPanel::Inset, false));
        TRK(setPanel(panel("PanelDrill"), QString(), StatusPanel::Inset, false));
        TRK(setPanel(panel("PanelFormula"), text(56), std::nullopt, false));
        TRK(setPanel(panel("PanelCircular"), QString(), std::nullopt, false));
        return;
    }
    ModelPartRef item;
    TRK(item = part->AssociatedCell());
    bool constant = false;
    TRK(constant = item->IsConstant());
    TRK(if (show_warnings_toolbar(*item)) setPanel(panel("PanelWarnings"), text(51, true), StatusPanel::Raised, true);
        else setPanel(panel("PanelWarnings"), QString(), StatusPanel::Inset, false));
    TRK({
        StatusPanel* drill = panel("PanelDrill");
        if (constant) {
            setPanel(drill, QString(), StatusPanel::Inset, false);
        } else if (!item->CheckedForPrecedents()) {
            setPanel(drill, text(50, true), StatusPanel::Raised, true);
            drill->setTag("50");
        } else {
            switch (part->IntelligentDrillingStatus()) {
            case 0:
                setPanel(drill, text(48), StatusPanel::Inset, false);
                drill->setTag("48");
                break;
            case 1:
                setPanel(drill, text(49), StatusPanel::Raised, true);
                drill->setTag("49");
                break;
            default:
                setPanel(drill, text(48), StatusPanel::Raised, true);
                drill->setTag("48");
                break;
            }
        }
    });
    TRK({
        StatusPanel* formula = panel("PanelFormula");
        if (constant)
            setPanel(formula, text(53, true), std::nullopt, false);
        else if (item->FormulaHidden())
            setPanel(formula, text(75), std::nullopt, false);
        else
            setPanel(formula, QString::fromStdString(item->FormulaLocal()) + ' ', std::nullopt, true);
    });
    TRK({
        bool circular = false;
        trk::ignoreErrors([&] {
            // Only a worksheet reports circular references; a chart sheet never does.
            if (auto sheet = automation::objectAs<xl::Worksheet>(item->Sheet()))
                circular = sheet->CircularReference() != nullptr;
        });
        setPanel(panel("PanelCircular"), circular ? text(57) : QString(), StatusPanel::Inset, false);
    });
}

bool TreeForm::show_warnings_toolbar(klv::ModelPart& cell)
{
    bool result = false;
    APP_FUNC("show_warnings_toolbar", result);
    bool invalid = false;
    TRK(if (cell.ObjectType() == "Range" && !cell.IsUnknown()) {
        if (auto range = automation::objectAs<xl::Range>(cell.UnderlyingObject()))
            invalid = !range->Validation()->Value();
    });
    TRK(MenuWarnInvalidData->setEnabled(invalid));
    bool constant = false;
    TRK(if (!cell.IsConstant()) {
        const int32_t c = cell.FormulaContainsConstant();
        constant = c == klv::klvFormulaContainsConstant ||
                   (c == klv::klvFormulaContainsConstZeroOrOne && !settings().IgnoreConstantsIfZeroOrOne());
    });
    TRK(MenuWarnFormulaContainsConstant->setEnabled(constant));
    bool error = false;
    TRK(error = cell.HasError());
    TRK(MenuWarnHasError->setEnabled(error));
    bool unknown = false;
    TRK(unknown = cell.IsUnknown());
    TRK(MenuWarnIsUnknown->setEnabled(unknown));
    result = invalid || constant || error || unknown;
    return result;
}

void TreeForm::TreeStatusBar_PanelClick(StatusPanel* clicked)
{
    reportingErrors([&] {
        const QString key = clicked->key();
        if (key == "PanelRefresh") {
            MenuRefreshNow->setEnabled(NeedsRefresh_);
            MenuAutoRefresh->setChecked(settings().AutoRefreshResults());
            popup(MenuRefresh);
        } else if (key == "PanelWarnings") {
            if (clicked->isEnabled())
                popup(MenuWarnings);
        } else if (key == "PanelDrill") {
            if (!clicked->isEnabled())
                return;
            bool ok = false;
            const int tag = clicked->tag().trimmed().toInt(&ok);
            if (!ok)
                return;
            if (tag == 50) {
                TreeView1_DblClick();
            } else if (tag == 48) {
                if (clicked->bevel() == StatusPanel::Raised) {
                    MenuShowThisItem->setEnabled(false);
                    MenuShowKeensiftOnly->setEnabled(true);
                    popup(MenuShowPrecedents);
                }
            } else if (tag == 49) {
                MenuShowThisItem->setEnabled(true);
                MenuShowKeensiftOnly->setEnabled(false);
                popup(MenuShowPrecedents);
            }
        }
    });
}

void TreeForm::MenuWarnFormulaContainsConstant_Click()
{
    APP_PROC("MenuWarnFormulaContainsConstant_Click");
    TRK(loc().Help(34, true));
}

void TreeForm::MenuWarnHasError_Click()
{
    APP_PROC("MenuWarnHasError_Click");
    TRK(loc().Help(35, true));
}

void TreeForm::MenuWarnIsUnknown_Click()
{
    APP_PROC("MenuWarnIsUnknown_Click");
    TRK(loc().Help(36, true));
}

void TreeForm::MenuWarnInvalidData_Click()
{
    reportingErrors([&] {
        if (!selected_node())
            return;
        go_here_clicked();
        loc().Help(5200204, false);
    });
}

}  // namespace kapp
