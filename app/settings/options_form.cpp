#include "app/settings/options_form.h"

#include "app/context/app_context.h"
#include "app/context/default_instance.h"
#include "app/errortrap/app_trap.h"
#include "app/localisation/dialog_owner.h"
#include "app/localisation/form_metrics.h"
#include "app/localisation/localisation.h"
#include "app/localisation/messages.h"
#include "app/localisation/reporting_errors.h"
#include "app/settings/max_items_off_form.h"
#include "app/settings/settings.h"

#include <automation/error.h>
#include <automation/variant.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

TRK_MODULE("OptionsForm")

namespace kapp {

namespace {

struct FormState {
    DefaultInstance<OptionsForm> instance;
    bool OKPressed = false;
    std::weak_ptr<ApplicationLink> application;
};

FormState& state()
{
    static FormState s;
    return s;
}

// The same test of numeric text for both number boxes: blanks, a sign, decimals and
// an exponent are allowed; a lone sign is no number.
bool numericText(const QString& text, double& value)
{
    return automation::parseNumber(text.toStdString(), value);
}


}  // namespace

// ---- Default instance ----------------------------------------------------------------

OptionsForm* OptionsForm::instance()
{
    return state().instance.load([] { return new OptionsForm; }, &OptionsForm::Unload,
                                 [](OptionsForm& f) { f.Form_Load(); });
}

OptionsForm* OptionsForm::loadedInstance() { return state().instance.loaded(); }

void OptionsForm::Unload() { state().instance.unload(&OptionsForm::doUnload); }

bool OptionsForm::OKPressed() { return state().OKPressed; }

void OptionsForm::setApplication(std::shared_ptr<ApplicationLink> application)
{
    state().application = std::move(application);
}

void OptionsForm::doUnload()
{
    if (unloading_)
        return;
    unloading_ = true;
    Form_Unload();
    hide();
    state().instance.forget(this);
    emit unloaded();
    // Every opening shown ends with AllDone, after the unloading, also when the program's
    // shut-down unloads the dialog; the client may open the dialog again from its handler.
    const int ended = std::exchange(openings_, 0);
    for (int i = 0; i < ended; ++i)
        if (auto application = state().application.lock())
            application->FlagAllDone(true);
    deleteLater();
}

OptionsForm::~OptionsForm() { state().instance.forget(this); }

Localisation& OptionsForm::loc()
{
    if (!globals().AppTexts)
        throw automation::AutomationError(automation::err::NoObject);
    return *globals().AppTexts;
}

Settings& OptionsForm::settings()
{
    if (!globals().AppSettings)
        throw automation::AutomationError(automation::err::NoObject);
    return *globals().AppSettings;
}

template <class F>
void OptionsForm::reportingErrors(F&& body)
{
    kapp::reportingErrors(std::forward<F>(body), [this](int32_t number, const std::string& description) {
        loc().ErrorLocal(number, std::nullopt, description);
    });
}

// ---- Loading, showing, unloading ------------------------------------------------------

void OptionsForm::Form_Load()
{
    APP_TRACE_ONLY("Form_Load");
    reportingErrors([&] {
        Settings& s = settings();
        const int32_t depth = s.DrillDepth();
        if (depth == 0)
            OptionDepthAll->setChecked(true);
        else if (depth == -1)
            OptionDepthStep->setChecked(true);
        else {
            OptionDepthLevels->setChecked(true);
            OptionDepthNumber->setText(QString::number(depth));
        }
        OptionMaxItemsNumber->setText(QString::number(s.MaxItems()));
        loadRows(s);
    });
    // The first page, and the dialog centred on the screen.
    OptionTabs->setCurrentIndex(0);
    OptionTabs_Click();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = screen->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
}

void OptionsForm::Timer1_Timer()
{
    // Runs once per arming: shows the dialog, modal over the window the user is looking
    // at, and returns; the dialog's unloading ends the opening (doUnload).
    Timer1_.stop();
    if (unloading_)
        return;
    ++openings_;
    if (!isVisible()) {
        setWindowModality(Qt::ApplicationModal);
        placeOver(*this, dialogOwner(this));
    }
    show();
    raise();
    activateWindow();
}

void OptionsForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    trk::appGuard(trk_module_, "Form_Activate", [&] { Form_Activate(); });
}

void OptionsForm::keyPressEvent(QKeyEvent* e)
{
    // F1 is the Help button, whichever control has the focus.
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        ButtonHelp_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void OptionsForm::Form_Activate()
{
    APP_PROC("Form_Activate");
    // The dialog fits its contents in the font of the moment.
    TRK(adjustSize());
}

void OptionsForm::Form_Unload()
{
    APP_TRACE_ONLY("Form_Unload");
    reportingErrors([&] {
        MapWindow* map = globals().treeForm;
        if (!map)
            return;
        const auto takeOverInMap = [&] {
            if (auto dd = globals().AppEngine)
                if (!dd->TransferSettings(settings()))
                    throw automation::AutomationError(automation::hresult(0x80040004));
        };
        if (!map->TemporarilyHidden()) {
            // A map left shown composes every node again with the options taken over.
            if (state().OKPressed && map->Visible()) {
                hide();
                takeOverInMap();
                map->RefreshTree();
            }
            return;
        }
        hide();
        if (state().OKPressed) {
            takeOverInMap();
            map->Restore();
            map->RefreshTree();
        } else {
            map->Restore();
        }
        map->setTemporarilyHidden(false);
    });
}

void OptionsForm::reject()
{
    // Escape is Cancel.
    trk::appGuard(trk_module_, "ButtonCancel_Click", [&] { ButtonCancel_Click(); });
}

void OptionsForm::closeEvent(QCloseEvent* e)
{
    // The title bar's close unloads the dialog without an answer.
    e->ignore();
    trk::appGuard(trk_module_, "doUnload", [&] { doUnload(); });
}

bool OptionsForm::eventFilter(QObject* watched, QEvent* e)
{
    const bool numberBox = watched == OptionMaxItemsNumber || watched == OptionDepthNumber;
    // While one box's refusal puts the focus back, the other box is not checked too.
    if (numberBox && e->type() == QEvent::FocusOut && isVisible() && !unloading_ && !checkingBox_) {
        auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Another window taking the focus (a message box, another program) is no leaving
        // of the box, and neither is going to Cancel: Cancel never checks what it discards.
        // The focus has already moved when the box hears of it.
        QWidget* next = QApplication::focusWidget();
        const bool checks = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                            next != ButtonCancel;
        checkingBox_ = true;
        if (checks && watched == OptionMaxItemsNumber)
            trk::appGuard(trk_module_, "OptionMaxItemsNumber_LostFocus", [&] { OptionMaxItemsNumber_LostFocus(); });
        // A depth choice that does not use the box makes its text of no account.
        if (checks && watched == OptionDepthNumber && next != OptionDepthStep && next != OptionDepthAll)
            trk::appGuard(trk_module_, "OptionDepthNumber_LostFocus", [&] { OptionDepthNumber_LostFocus(); });
        checkingBox_ = false;
    }
    return QDialog::eventFilter(watched, e);
}

// ---- Tabs and buttons ------------------------------------------------------------------

const OptionsForm::Tab OptionsForm::kTabs[4] = {
    {"Depth", "Depth and links", &OptionsForm::FrameDepthPage, "FrameDepthPage", 10},
    {"Results", "Results", &OptionsForm::FrameResultsPage, "FrameResultsPage", 11},
    {"Intelligence", "Intelligence", &OptionsForm::FrameIntelligence, "FrameIntelligence", 12},
    {"Advanced", "Advanced", &OptionsForm::FrameAdvancedPage, "FrameAdvancedPage", 13},
};

namespace {
// Help without a selected tab: what the program does.
constexpr int32_t OverviewHelpContext = 1;
}  // namespace

const OptionsForm::Tab* OptionsForm::selectedTab() const
{
    const int i = OptionTabs->currentIndex();
    return i >= 0 && i < static_cast<int>(std::size(kTabs)) ? &kTabs[i] : nullptr;
}

QString OptionsForm::selectedTabKey() const
{
    const Tab* tab = selectedTab();
    return tab ? QString(tab->key) : QString();
}

void OptionsForm::OptionTabs_Click()
{
    APP_PROC("OptionTabs_Click");
    const Tab* tab = nullptr;
    TRK(tab = selectedTab());
    for (const Tab& t : kTabs)
        TRK((this->*t.page)->hide());
    // Without a selected tab the first page shows.
    TRK((this->*(tab ? tab : &kTabs[0])->page)->show());
}

void OptionsForm::ButtonHelp_Click()
{
    APP_TRACE_ONLY("ButtonHelp_Click");
    reportingErrors([&] {
        const Tab* tab = selectedTab();
        loc().Help(tab ? tab->helpContext : OverviewHelpContext, true);
    });
}

void OptionsForm::ButtonNormalDrilling_Click()
{
    APP_TRACE_ONLY("ButtonNormalDrilling_Click");
    reportingErrors([&] {
        for (QRadioButton* b : {OptionIfAll, OptionSUMIFAll, OptionLookupAll, OptionIndexAll, OptionMatchAll,
                                OptionOffsetApparent, OptionIndirectApparent})
            b->setChecked(true);
        for (QCheckBox* c : {CheckBoxHideBlanks, CheckBoxHideZeros, CheckBoxHideDates})
            c->setChecked(false);
    });
}

void OptionsForm::ButtonMinimizeDrilling_Click()
{
    APP_TRACE_ONLY("ButtonMinimizeDrilling_Click");
    reportingErrors([&] {
        for (QRadioButton* b : {OptionIfUsed, OptionSUMIFUsed, OptionLookupUsed, OptionIndexUsed, OptionMatchCondition,
                                OptionOffsetReal, OptionIndirectReal})
            b->setChecked(true);
        for (QCheckBox* c : {CheckBoxHideBlanks, CheckBoxHideZeros, CheckBoxHideDates})
            c->setChecked(true);
    });
}

bool OptionsForm::all_gone()
{
    bool result = false;
    APP_FUNC("all_gone", result);
    TRK(result = !CheckBoxShortcutMenu->isChecked() && !CheckBoxWorksheetMenu->isChecked() &&
                 !CheckBoxToolsMenu->isChecked());
    TRK_IF(result) TRK(loc().MsgBoxLocal(msg::NoMenuLocation, 13));
    return result;
}

void OptionsForm::menuLocation_Click(QCheckBox* box)
{
    APP_TRACE_ONLY(box == CheckBoxWorksheetMenu ? "CheckBoxWorksheetMenu_Click"
                   : box == CheckBoxToolsMenu   ? "CheckBoxToolsMenu_Click"
                                                : "CheckBoxShortcutMenu_Click");
    reportingErrors([&] {
        if (all_gone()) {
            box->setChecked(true);  // runs this rule again, which writes the option
            return;
        }
        Settings& s = settings();
        if (box == CheckBoxWorksheetMenu)
            s.setShowOnWorksheetMenu(box->isChecked());
        else if (box == CheckBoxToolsMenu)
            s.setShowOnToolsMenu(box->isChecked());
        else
            s.setShowOnShortcutMenu(box->isChecked());
    });
}

void OptionsForm::ButtonCancel_Click()
{
    APP_PROC("ButtonCancel_Click");
    TRK(state().OKPressed = false);
    TRK(doUnload());
}

void OptionsForm::ButtonOK_Click()
{
    APP_TRACE_ONLY("ButtonOK_Click");
    reportingErrors([&] { takeOver(); });
}

void OptionsForm::takeOver()
{
    Settings& s = settings();
    // Both numbers are checked before anything is taken over, as when their box is left.
    int32_t depth = 0, items = 0;
    if (!depthNumberAccepted(&depth) || !maxItemsNumberAccepted(&items))
        return;
    const bool removeTracers = !CheckBoxShowTracers->isChecked() && s.ShowTracerArrows();

    s.setDrillDepth(OptionDepthAll->isChecked() ? 0 : OptionDepthStep->isChecked() ? -1 : depth);
    // A box the ignore choice has disabled keeps the stored number when its text is none.
    if (items > 0)
        s.setMaxItems(items);
    takeRowsOver(s);

    MapWindow* map = globals().treeForm;
    if (removeTracers && map)
        map->RemoveAllTracers();
    if (map)
        map->setStatusBarVisible(s.ShowStatusBar());
    s.StoreAllSettings();

    state().OKPressed = true;
    doUnload();
}

void OptionsForm::refuse(QLineEdit* box, bool empty, const char* field, int32_t lowest, int32_t highest)
{
    automation::SafeArray names(1, 3);
    names.at(1) = automation::Variant(std::string(field));
    names.at(2) = automation::Variant(lowest);
    names.at(3) = automation::Variant(highest);
    box->setFocus();
    loc().MsgBoxLocal(empty ? msg::NumberMissing : msg::NumberNotValid, 30, automation::Variant(names));
}

namespace {
// A whole number from lowest to highest in the box's text, or nothing.
std::optional<int32_t> wholeNumber(const QString& text, int32_t lowest, int32_t highest)
{
    double value = 0;
    if (!numericText(text, value) || value != std::trunc(value) || value < lowest || value > highest)
        return std::nullopt;
    return static_cast<int32_t>(value);
}
}  // namespace

bool OptionsForm::depthNumberAccepted(int32_t* depth)
{
    // The box counts only while its choice is selected.
    if (!OptionDepthLevels->isChecked())
        return true;
    std::optional<int32_t> n = wholeNumber(OptionDepthNumber->text(), 1, Settings::MaxDepthNumber);
    if (!n) {
        refuse(OptionDepthNumber, OptionDepthNumber->text().trimmed().isEmpty(), "Up to this many levels", 1,
               Settings::MaxDepthNumber);
        return false;
    }
    if (depth)
        *depth = *n;
    return true;
}

bool OptionsForm::maxItemsNumberAccepted(int32_t* items)
{
    std::optional<int32_t> n = wholeNumber(OptionMaxItemsNumber->text(), 1, Settings::MaxItemsNumber);
    // A box that the ignore choice has disabled cannot take the focus: its text is not
    // refused, and a text that is no number leaves the stored number.
    if (!n && OptionMaxItemsNumber->isEnabled()) {
        refuse(OptionMaxItemsNumber, OptionMaxItemsNumber->text().trimmed().isEmpty(),
               "Maximum number of items to examine", 1, Settings::MaxItemsNumber);
        return false;
    }
    if (items)
        *items = n.value_or(0);
    return true;
}

// ---- Control rules ----------------------------------------------------------------------

void OptionsForm::depthButtons(QRadioButton* selected)
{
    APP_PROC("OptionDepth_Click");
    TRK(OptionDepthNumber->setEnabled(selected == OptionDepthLevels));
}

// Checked when the box is left (and at OK), not at each keystroke, so that clearing
// the box to retype it asks nothing halfway.
void OptionsForm::OptionDepthNumber_LostFocus()
{
    APP_TRACE_ONLY("OptionDepthNumber_LostFocus");
    reportingErrors([&] { depthNumberAccepted(); });
}

void OptionsForm::limitButtons(QRadioButton* selected)
{
    APP_PROC("OptionMaxItems_Click");
    TRK(OptionMaxItemsNumber->setEnabled(selected->isChecked()));
}

void OptionsForm::OptionMaxItemsIgnore_Click()
{
    APP_PROC("OptionMaxItemsIgnore_Click");
    // While the dialog loads, the stored choice is selected without a warning.
    if (!isVisible())
        return;
    if (!OptionMaxItemsIgnore->isChecked()) {
        TRK(OptionMaxItemsNumber->setEnabled(true));
        return;
    }
    // The warning is shown while "Warn before turning off maximum items limit" is
    // ticked; its "Don't warn me about this again" unticks that box.
    if (!CheckBoxWarnMaxItemsOff->isChecked()) {
        TRK(OptionMaxItemsNumber->setEnabled(false));
        return;
    }
    int32_t result = 7;
    bool notAgain = false;
    TRK({
        MaxItemsOffForm warning;
        warning.exec();
        result = warning.Result();
        notAgain = warning.NotAgain();
    });
    if (result == 6) {
        TRK(OptionMaxItemsNumber->setEnabled(false));
        TRK_IF(notAgain) TRK(CheckBoxWarnMaxItemsOff->setChecked(false));
    } else {
        TRK(OptionMaxItemsStop->setChecked(true));
        TRK(OptionMaxItemsNumber->setEnabled(true));
    }
}

void OptionsForm::OptionMaxItemsNumber_LostFocus()
{
    APP_PROC("OptionMaxItemsNumber_LostFocus");
    TRK(maxItemsNumberAccepted());
}

void OptionsForm::linksRule(QRadioButton* selected)
{
    APP_PROC("OptionLinks_Click");
    const bool open = selected != OptionLinksNever;
    for (QCheckBox* c : {CheckBoxAskPasswords, CheckBoxCloseLinkedBooks, CheckBoxAccessInternet})
        TRK(c->setEnabled(open));
}

bool OptionsForm::none_always()
{
    bool result = false;
    APP_FUNC("none_always", result);
    TRK(result = !OptionNameAlways->isChecked() && !OptionFormulaAlways->isChecked() &&
                 !OptionValueAlways->isChecked() && !OptionLocationAlways->isChecked());
    TRK_IF(result) TRK(loc().MsgBoxLocal(msg::NeverShowAnything, 11));
    return result;
}

void OptionsForm::displayGridRule(QRadioButton* selected)
{
    APP_PROC("OptionDisplay_Click");
    bool none = false;
    TRK(none = none_always());
    TRK_IF(none) TRK(rowAlways_.at(selected)->setChecked(true));
}

}  // namespace kapp
