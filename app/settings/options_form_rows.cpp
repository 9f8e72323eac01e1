// The one table of the options dialog's choices: which control shows which option and
// the value it stands for. Loading the dialog and taking its controls over at OK both
// read this table, so the two directions cannot drift apart. The depth and the maximum
// number of items, typed into boxes, are the dialog's own (options_form.cpp).

#include "app/settings/options_form.h"

#include "app/settings/settings.h"

#include "engine/model/drill_options.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>

namespace kapp {

// An option of the store or of its shared intelligent-drilling options, as a number
// (a yes/no option as 1 or 0).
struct OptionsForm::Option {
    int32_t (*get)(Settings&);
    void (*set)(Settings&, int32_t);
};

namespace {

using Option = OptionsForm::Option;

#define KLV_STORE_OPTION(name)                                                                                  \
    constexpr Option name{[](Settings& s) -> int32_t { return s.name(); },                                     \
                          [](Settings& s, int32_t v) { s.set##name(v); }}
#define KLV_STORE_FLAG(name)                                                                                    \
    constexpr Option name{[](Settings& s) -> int32_t { return s.name() ? 1 : 0; },                             \
                          [](Settings& s, int32_t v) { s.set##name(v != 0); }}
#define KLV_DRILL_OPTION(name)                                                                                  \
    constexpr Option name{[](Settings& s) -> int32_t { return s.IntelligentDrillSettings()->name(); },         \
                          [](Settings& s, int32_t v) { s.IntelligentDrillSettings()->set##name(v); }}
#define KLV_DRILL_FLAG(name)                                                                                    \
    constexpr Option name{[](Settings& s) -> int32_t { return s.IntelligentDrillSettings()->name() ? 1 : 0; }, \
                          [](Settings& s, int32_t v) { s.IntelligentDrillSettings()->set##name(v != 0); }}

namespace option {
KLV_STORE_OPTION(MaxItemsOption);
KLV_STORE_OPTION(OpenLinkedFiles);
KLV_STORE_FLAG(AskPasswords);
KLV_STORE_FLAG(AccessInternet);
KLV_STORE_FLAG(CloseLinked);
KLV_STORE_OPTION(CellFormula);
KLV_STORE_OPTION(CellName);
KLV_STORE_OPTION(CellLocation);
KLV_STORE_OPTION(CellValue);
KLV_STORE_FLAG(AutoRefreshResults);
KLV_STORE_FLAG(DisplayPath);
KLV_STORE_OPTION(HighLightExpanded);
KLV_DRILL_FLAG(ShowBlanks);
KLV_DRILL_FLAG(ShowZeros);
KLV_DRILL_FLAG(ShowDates);
KLV_DRILL_OPTION(ParseIndirect);
KLV_DRILL_OPTION(ParseOffset);
KLV_DRILL_OPTION(ParseIndex);
KLV_DRILL_OPTION(ParseLookup);
KLV_DRILL_OPTION(ParseIf);
KLV_DRILL_OPTION(ParseMatch);
KLV_DRILL_OPTION(ParseSumif);
KLV_STORE_FLAG(ShowOnWorksheetMenu);
KLV_STORE_FLAG(ShowOnToolsMenu);
KLV_STORE_FLAG(ShowOnShortcutMenu);
KLV_STORE_FLAG(AlwaysUnhide);
KLV_STORE_FLAG(ShowTracerArrows);
KLV_STORE_FLAG(WarnRowColumnLabels);
KLV_STORE_FLAG(AlwaysOnTop);
KLV_STORE_FLAG(ShowStatusBar);
KLV_STORE_FLAG(IgnoreConstantsIfZeroOrOne);
KLV_STORE_FLAG(WarnMaxItemsLimitOff);
KLV_STORE_FLAG(MakeWorkingCopy);
}  // namespace option

#undef KLV_STORE_OPTION
#undef KLV_STORE_FLAG
#undef KLV_DRILL_OPTION
#undef KLV_DRILL_FLAG

constexpr int32_t Ticked = 1, Unticked = 0;

}  // namespace

// In the order in which loading sets the controls, so that their rules run in that order.
std::vector<OptionsForm::OptionRow> OptionsForm::optionRows() const
{
    using F = Fallback;
    namespace o = option;
    return {
        {OptionMaxItemsStop, &o::MaxItemsOption, klvStopAtMaxItems, F::Store},
        {OptionMaxItemsAsk, &o::MaxItemsOption, klvAskMaxItems},
        {OptionMaxItemsIgnore, &o::MaxItemsOption, klvIgnoreMaxItems},
        {OptionLinksAlways, &o::OpenLinkedFiles, klvOpenLinkedFilesAlways},
        {OptionLinksNever, &o::OpenLinkedFiles, klvOpenLinkedFilesNever},
        {OptionLinksAsk, &o::OpenLinkedFiles, klvOpenLinkedFilesAsk, F::Both},
        {CheckBoxAskPasswords, &o::AskPasswords, Ticked},
        {CheckBoxAccessInternet, &o::AccessInternet, Ticked},
        {CheckBoxCloseLinkedBooks, &o::CloseLinked, Ticked},
        // The display grid: every row starts on Always (see loadRows).
        {OptionFormulaAlways, &o::CellFormula, klvAlwaysDisplayInResults, F::Load},
        {OptionFormulaHighlight, &o::CellFormula, klvDisplayInResultsWhenHighlighted},
        {OptionFormulaNever, &o::CellFormula, klvNeverDisplayInResults},
        {OptionNameAlways, &o::CellName, klvAlwaysDisplayInResults, F::Load},
        {OptionNameHighlight, &o::CellName, klvDisplayInResultsWhenHighlighted},
        {OptionNameNever, &o::CellName, klvNeverDisplayInResults},
        {OptionLocationAlways, &o::CellLocation, klvAlwaysDisplayInResults, F::Load},
        {OptionLocationHighlight, &o::CellLocation, klvDisplayInResultsWhenHighlighted},
        {OptionLocationNever, &o::CellLocation, klvNeverDisplayInResults},
        {OptionValueAlways, &o::CellValue, klvAlwaysDisplayInResults, F::Load},
        {OptionValueHighlight, &o::CellValue, klvDisplayInResultsWhenHighlighted},
        {OptionValueNever, &o::CellValue, klvNeverDisplayInResults},
        {OptionRefreshAuto, &o::AutoRefreshResults, 1},
        {OptionRefreshManual, &o::AutoRefreshResults, 0},
        {CheckBoxShowPath, &o::DisplayPath, Ticked},
        {OptionNoHighlight, &o::HighLightExpanded, klvNoHighlight},
        {OptionCurrentPath, &o::HighLightExpanded, klvHighlightCurrentPath},
        {OptionHighlightAll, &o::HighLightExpanded, klvHighlightAllExpanded},
        // The Hide boxes stand ticked while their option is off.
        {CheckBoxHideBlanks, &o::ShowBlanks, Unticked},
        {CheckBoxHideZeros, &o::ShowZeros, Unticked},
        {CheckBoxHideDates, &o::ShowDates, Unticked},
        {OptionIndirectReal, &o::ParseIndirect, klv::klvDrillIndirectReal},
        {OptionIndirectApparent, &o::ParseIndirect, klv::klvDrillIndirectApparent},
        {OptionIndirectBoth, &o::ParseIndirect, klv::klvdrillindirectboth},
        {OptionOffsetReal, &o::ParseOffset, klv::klvDrillIndirectReal},
        {OptionOffsetApparent, &o::ParseOffset, klv::klvDrillIndirectApparent},
        {OptionOffsetBoth, &o::ParseOffset, klv::klvdrillindirectboth},
        {OptionIndexAll, &o::ParseIndex, klv::klvDrillAll},
        {OptionIndexUsed, &o::ParseIndex, klv::klvdrillusedsection},
        {OptionLookupAll, &o::ParseLookup, klv::klvDrillAll},
        {OptionLookupUsed, &o::ParseLookup, klv::klvdrillusedsection},
        {OptionLookupUC, &o::ParseLookup, klv::klvdrillconditionandused},
        {OptionIfAll, &o::ParseIf, klv::klvDrillAll},
        {OptionIfUsed, &o::ParseIf, klv::klvdrillusedsection},
        {OptionIfUC, &o::ParseIf, klv::klvdrillconditionandused},
        {OptionMatchAll, &o::ParseMatch, klv::klvDrillAll},
        {OptionMatchCondition, &o::ParseMatch, klv::klvDrillMatchCondition},
        {OptionSUMIFAll, &o::ParseSumif, klv::klvDrillAll},
        {OptionSUMIFUsed, &o::ParseSumif, klv::klvdrillusedsection},
        {OptionSUMIFUC, &o::ParseSumif, klv::klvdrillconditionandused},
        {CheckBoxWorksheetMenu, &o::ShowOnWorksheetMenu, Ticked},
        {CheckBoxToolsMenu, &o::ShowOnToolsMenu, Ticked},
        {CheckBoxShortcutMenu, &o::ShowOnShortcutMenu, Ticked},
        {CheckBoxUnhide, &o::AlwaysUnhide, Ticked},
        {CheckBoxShowTracers, &o::ShowTracerArrows, Ticked},
        {CheckBoxRowColumnLabels, &o::WarnRowColumnLabels, Ticked},
        {CheckBoxWindowOnTop, &o::AlwaysOnTop, Ticked},
        {CheckBoxShowStatusBar, &o::ShowStatusBar, Ticked},
        {CheckBoxIgnoreConstantsIfZeroOrOne, &o::IgnoreConstantsIfZeroOrOne, Ticked},
        {CheckBoxWarnMaxItemsOff, &o::WarnMaxItemsLimitOff, Ticked},
        {CheckBoxMakeWorkingCopy, &o::MakeWorkingCopy, Ticked},
    };
}

namespace {

bool isCheckBox(const QAbstractButton* b) { return qobject_cast<const QCheckBox*>(b) != nullptr; }

bool has(OptionsForm::Fallback f, OptionsForm::Fallback wanted)
{
    return f == wanted || f == OptionsForm::Fallback::Both;
}

// Calls `group` once per option with the rows that show it, in the table's order.
template <class Row, class F>
void forEachGroup(const std::vector<Row>& rows, F group)
{
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i;
        while (end < rows.size() && rows[end].option == rows[i].option)
            ++end;
        group(&rows[i], &rows[end]);
        i = end;
    }
}

}  // namespace

void OptionsForm::loadRows(Settings& s)
{
    const std::vector<OptionRow> rows = optionRows();
    // Every row of the display grid starts on Always, so that the rule that keeps one row
    // on Always speaks only when no stored row is on Always.
    for (QRadioButton* b : {OptionLocationAlways, OptionNameAlways, OptionFormulaAlways, OptionValueAlways})
        b->setChecked(true);
    forEachGroup(rows, [&](const OptionRow* first, const OptionRow* last) {
        const int32_t value = first->option->get(s);
        if (isCheckBox(first->control)) {
            first->control->setChecked(value == first->value);
            return;
        }
        const OptionRow* chosen = nullptr;
        for (const OptionRow* r = first; r != last && !chosen; ++r)
            if (r->value == value)
                chosen = r;
        for (const OptionRow* r = first; r != last && !chosen; ++r)
            if (has(r->fallback, Fallback::Load))
                chosen = r;
        if (chosen)
            chosen->control->setChecked(true);
    });
}

void OptionsForm::takeRowsOver(Settings& s)
{
    const std::vector<OptionRow> rows = optionRows();
    forEachGroup(rows, [&](const OptionRow* first, const OptionRow* last) {
        if (isCheckBox(first->control)) {
            const int32_t other = first->value == Ticked ? Unticked : Ticked;
            first->option->set(s, first->control->isChecked() ? first->value : other);
            return;
        }
        const OptionRow* chosen = nullptr;
        for (const OptionRow* r = first; r != last && !chosen; ++r)
            if (r->control->isChecked())
                chosen = r;
        for (const OptionRow* r = first; r != last && !chosen; ++r)
            if (has(r->fallback, Fallback::Store))
                chosen = r;
        if (chosen)
            chosen->option->set(s, chosen->value);
    });
}

}  // namespace kapp
