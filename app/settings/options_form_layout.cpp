// The options dialog's pages and controls, placed as designed in twips, and the wiring of
// its controls to the form's handlers; the form's behaviour is in options_form.cpp.

#include "app/settings/options_form.h"

#include "app/context/app_context.h"
#include "app/errortrap/app_trap.h"
#include "app/localisation/form_metrics.h"
#include "app/localisation/localisation.h"
#include "app/settings/max_items_off_form.h"
#include "app/settings/settings.h"

#include <automation/error.h>
#include <automation/variant.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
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
#include <map>
#include <vector>

TRK_MODULE("OptionsForm")

namespace kapp {

namespace {

QRadioButton* radio(QWidget* parent, const char* name, const QString& caption, int left, int top,
                    const QString& accessibleName = {})
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    if (!accessibleName.isEmpty())
        r->setAccessibleName(accessibleName);
    r->adjustSize();
    r->move(twips(left), twips(top));
    return r;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& caption, int left, int top)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->adjustSize();
    c->move(twips(left), twips(top));
    return c;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    if (bold)
        l->setFont(boldDialogFont());
    l->adjustSize();
    l->move(twips(left), twips(top));
    return l;
}

// A column heading: bold, wrapped to the column's width, centred on the column at x
// (twips) and ending at the bottom line `bottom`.
QLabel* heading(QWidget* parent, const char* name, const QString& text, int centreX, int bottom, int width = 1300)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setFont(boldDialogFont());
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // At least as wide as its longest word.
    int w = twips(width);
    for (const QString& word : text.split(' '))
        w = std::max(w, l->fontMetrics().horizontalAdvance(word) + 4);
    int h = l->heightForWidth(w);
    l->setGeometry(twips(centreX) - w / 2, twips(bottom) - h, w, h);
    return l;
}

QWidget* frame(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* f = new QWidget(parent);
    f->setObjectName(name);
    f->setGeometry(twipsRect(left, top, width, height));
    return f;
}

QGroupBox* group(QWidget* parent, const char* name, const QString& title, int left, int top, int width, int height)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(name);
    g->setGeometry(twipsRect(left, top, width, height));
    return g;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                    int height)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setGeometry(twipsRect(left, top, width, height));
    // A caption wider than the button in the platform's font widens it.
    if (b->sizeHint().width() > b->width())
        b->resize(b->sizeHint().width(), b->height());
    return b;
}

QLineEdit* textBox(QWidget* parent, const char* name, int left, int top, int width, int height, int maxLength,
                   const QString& tip)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    e->setToolTip(tip);
    e->setGeometry(twipsRect(left, top, width, height));
    return e;
}

// Keeps `w` clear of the caption of `before` on its left (the platform's font can be
// wider than the layout's); `alsoMove` move by the same amount.
void keepRightOf(QWidget* w, QWidget* before, std::initializer_list<QWidget*> alsoMove = {})
{
    int needed = before->geometry().right() + 6 - w->x();
    if (needed <= 0)
        return;
    w->move(w->x() + needed, w->y());
    for (QWidget* o : alsoMove)
        o->move(o->x() + needed, o->y());
}

}  // namespace

// ---- Layout ------------------------------------------------------------------------

OptionsForm::OptionsForm()
{
    setObjectName("OptionsForm");
    setWindowTitle("Options");
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(twips(6180), twips(7200));
    // Frames carry their caption on their border line, so that their contents start
    // just below the caption as the layout expects.
    setStyleSheet("QGroupBox { border: 1px solid palette(mid); border-radius: 3px; margin-top: 0.5em; }"
                  "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                  " left: 6px; padding: 0 3px; }");

    OptionTabs = new QTabWidget(this);
    OptionTabs->setObjectName("OptionTabs");
    OptionTabs->setGeometry(twipsRect(120, 120, 5895, 6495));
    for (const char* caption : {"Depth and Links", "Results", "Intelligence", "Advanced"})
        OptionTabs->addTab(new QWidget, caption);

    // The four pages lie over the tab strip's pane, one visible at a time.
    FrameDepthPage = frame(this, "FrameDepthPage", 360, 600, 5415, 5775);
    FrameResultsPage = frame(this, "FrameResultsPage", 360, 600, 5415, 5775);
    FrameIntelligence = frame(this, "FrameIntelligence", 360, 600, 5415, 5775);
    FrameAdvancedPage = frame(this, "FrameAdvancedPage", 360, 600, 5415, 5775);
    buildDepthPage(FrameDepthPage);
    buildResultsPage(FrameResultsPage);
    buildIntelligencePage(FrameIntelligence);
    buildAdvancedPage(FrameAdvancedPage);

    ButtonOK = button(this, "ButtonOK", "OK", 240, 6720, 1335, 375);
    ButtonCancel = button(this, "ButtonCancel", "Cancel", 1800, 6720, 1335, 375);
    ButtonHelp = button(this, "ButtonHelp", "&Help", 3360, 6720, 1335, 375);

    Timer1_.setSingleShot(false);
    Timer1_.setInterval(0);
    connectRules();
}

void OptionsForm::buildDepthPage(QWidget* page)
{
    auto* FrameDepth = group(page, "FrameDepth", "Depth", 240, 0, 4575, 1455);
    OptionDepthStep = radio(FrameDepth, "OptionDepthStep", "&Step by step", 240, 240);
    OptionDepthLevels = radio(FrameDepth, "OptionDepthLevels", "Up to this many &levels", 240, 600);
    OptionDepthNumber =
        textBox(FrameDepth, "OptionDepthNumber", 2400, 600, 375, 300, 2, "Enter the depth to drill to (1-99)");
    OptionDepthNumber->setAccessibleName("Depth in levels");
    keepRightOf(OptionDepthNumber, OptionDepthLevels);
    OptionDepthAll = radio(FrameDepth, "OptionDepthAll", "As &far as possible", 240, 960);

    auto* FrameMaxItems = group(page, "FrameMaxItems", "Max Items", 240, 1560, 4575, 1600);
    auto* LabelMaxItems = label(FrameMaxItems, "LabelMaxItems", "Maximum number of items to examine", 360, 240);
    OptionMaxItemsNumber =
        textBox(FrameMaxItems, "OptionMaxItemsNumber", 3240, 180, 495, 300, 6, "Number of items (1-999999)");
    OptionMaxItemsNumber->setAccessibleName("Maximum number of items to examine");
    keepRightOf(OptionMaxItemsNumber, LabelMaxItems);
    // Clear of the frame's border line, which carries the caption.
    OptionMaxItemsNumber->move(OptionMaxItemsNumber->x(), OptionMaxItemsNumber->y() + twips(45));
    // The label sits on the box's text line.
    LabelMaxItems->move(LabelMaxItems->x(),
                        OptionMaxItemsNumber->y() + (OptionMaxItemsNumber->height() - LabelMaxItems->height()) / 2);
    OptionMaxItemsStop = radio(FrameMaxItems, "OptionMaxItemsStop", "Ne&ver exceed max items", 240, 480);
    OptionMaxItemsAsk = radio(FrameMaxItems, "OptionMaxItemsAsk", "Ask &before exceeding max items", 240, 840);
    OptionMaxItemsIgnore =
        radio(FrameMaxItems, "OptionMaxItemsIgnore", "I&gnore max items (not recommended)", 240, 1200);

    auto* FrameLinks = group(page, "FrameLinks", "Links", 240, 3240, 4575, 2535);
    OptionLinksAlways = radio(FrameLinks, "OptionLinksAlways", "&Always try to open linked books", 240, 240);
    OptionLinksNever = radio(FrameLinks, "OptionLinksNever", "&Never try to open linked books", 240, 600);
    OptionLinksAsk = radio(FrameLinks, "OptionLinksAsk", "As&k to open linked books", 240, 960);
    CheckBoxAskPasswords = check(FrameLinks, "CheckBoxAskPasswords", "Ask for &passwords if necessary", 240, 1320);
    CheckBoxAccessInternet = check(FrameLinks, "CheckBoxAccessInternet", "Access &Internet if necessary", 240, 1680);
    CheckBoxCloseLinkedBooks =
        check(FrameLinks, "CheckBoxCloseLinkedBooks", "&Close linked books when finished", 240, 2040);

    // The box's own line: tab order follows the depth choice.
    setTabOrder(OptionDepthLevels, OptionDepthNumber);
    setTabOrder(OptionDepthNumber, OptionDepthAll);
}

void OptionsForm::buildResultsPage(QWidget* page)
{
    auto* FrameInfo = group(page, "FrameInfo", "Information to display", 120, 240, 4575, 2895);
    // Columns of the grid: the buttons' centres.
    const int always = 1200 + 120 + 100, highlighted = 1200 + 1080 + 100, never = 1200 + 2160 + 100;
    QLabel* headings[3] = {heading(FrameInfo, "LabelAlways", "Always", always, 690, 1000),
                           heading(FrameInfo, "LabelWhenHighlighted", "When highlighted", highlighted, 690, 1000),
                           heading(FrameInfo, "LabelNever", "Never", never, 690, 1000)};

    struct Row {
        const char* label;
        const char* labelName;
        int top;
        const char* frameName;
        QRadioButton** buttons[3];
        const char* names[3];
    };
    const Row rows[] = {
        {"Location", "LabelLocation", 720, "FrameLocation",
         {&OptionLocationAlways, &OptionLocationHighlight, &OptionLocationNever},
         {"OptionLocationAlways", "OptionLocationHighlight", "OptionLocationNever"}},
        {"Name", "LabelName", 1200, "FrameName", {&OptionNameAlways, &OptionNameHighlight, &OptionNameNever},
         {"OptionNameAlways", "OptionNameHighlight", "OptionNameNever"}},
        {"Formula", "LabelFormula", 1680, "FrameFormula",
         {&OptionFormulaAlways, &OptionFormulaHighlight, &OptionFormulaNever},
         {"OptionFormulaAlways", "OptionFormulaHighlight", "OptionFormulaNever"}},
        {"Value", "LabelValue", 2160, "FrameValue", {&OptionValueAlways, &OptionValueHighlight, &OptionValueNever},
         {"OptionValueAlways", "OptionValueHighlight", "OptionValueNever"}},
    };
    const char* columns[3] = {"Always", "When highlighted", "Never"};
    const int columnLeft[3] = {120, 1080, 2160};
    std::vector<QWidget*> rowFrames;
    for (const Row& r : rows) {
        QWidget* f = frame(FrameInfo, r.frameName, 1200, r.top, 2655, 615);
        rowFrames.push_back(f);
        for (int c = 0; c < 3; ++c)
            *r.buttons[c] = radio(f, r.names[c], QString(), columnLeft[c], 240, QString(r.label) + ": " + columns[c]);
        QLabel* l = label(FrameInfo, r.labelName, r.label, 120, r.top + 240);
        l->move(l->x(), f->y() + (*r.buttons[0])->y() + ((*r.buttons[0])->height() - l->height()) / 2);
        for (int c = 0; c < 3; ++c)
            rowAlways_[*r.buttons[c]] = *r.buttons[0];
    }
    // Bold headings wider than the columns' spacing in the platform's font push the
    // later columns to the right, with their buttons.
    for (int c = 1; c < 3; ++c) {
        auto textWidth = [](QLabel* l) {
            int w = 0;
            for (const QString& word : l->text().split(' '))
                w = std::max(w, l->fontMetrics().horizontalAdvance(word));
            return w;
        };
        int needed = (textWidth(headings[c - 1]) + textWidth(headings[c])) / 2 + twips(120) -
                     (headings[c]->geometry().center().x() - headings[c - 1]->geometry().center().x());
        if (needed <= 0)
            continue;
        for (int k = c; k < 3; ++k)
            headings[k]->move(headings[k]->x() + needed, headings[k]->y());
        for (QWidget* f : rowFrames) {
            f->resize(f->width() + needed, f->height());
            const auto buttons = f->findChildren<QRadioButton*>();
            for (int k = c; k < 3; ++k)
                buttons[k]->move(buttons[k]->x() + needed, buttons[k]->y());
        }
    }

    auto* Label8 = label(page, "Label8", "Refresh results window:", 120, 3360, true);
    auto* Frame1 = frame(page, "Frame1", 2040, 3240, 1935, 735);
    OptionRefreshAuto = radio(Frame1, "OptionRefreshAuto", "&Automatically", 120, 0);
    OptionRefreshManual = radio(Frame1, "OptionRefreshManual", "&Manually", 120, 360);
    auto* Label9 = label(page, "Label9", "Highlight", 120, 4080, true);
    auto* Frame2 = frame(page, "Frame2", 2040, 3960, 1815, 1095);
    OptionHighlightAll = radio(Frame2, "OptionHighlightAll", "All &expanded", 120, 120);
    OptionCurrentPath = radio(Frame2, "OptionCurrentPath", "&Current path", 120, 480);
    OptionNoHighlight = radio(Frame2, "OptionNoHighlight", "&None", 120, 840);
    // Headings and their choices line up on the first choice's text line.
    Label8->move(Label8->x(), Frame1->y() + OptionRefreshAuto->y() +
                                  (OptionRefreshAuto->height() - Label8->height()) / 2);
    Label9->move(Label9->x(), Frame2->y() + OptionHighlightAll->y() +
                                  (OptionHighlightAll->height() - Label9->height()) / 2);
    int clear = Label8->geometry().right() + 6 - (Frame1->x() + OptionRefreshAuto->x());
    if (clear > 0) {
        Frame1->move(Frame1->x() + clear, Frame1->y());
        Frame2->move(Frame2->x() + clear, Frame2->y());
    }
    CheckBoxShowPath = check(page, "CheckBoxShowPath", "Show &Full Path", 240, 5160);
}

void OptionsForm::buildIntelligencePage(QWidget* page)
{
    CheckBoxHideBlanks = check(page, "CheckBoxHideBlanks", "Hide &blanks in results", 120, 240);
    CheckBoxHideDates = check(page, "CheckBoxHideDates", "Hide &dates in results", 2520, 240);
    CheckBoxHideZeros = check(page, "CheckBoxHideZeros", "Hide &zeros in results", 120, 600);

    // Grid columns: the buttons' centres inside the row frames at left 1800.
    const int c1 = 1800 + 120 + 100, c2 = 1800 + 1440 + 100, c3 = 1800 + 3000 + 100;
    heading(page, "LabelIfAll", "All", c1, 1290);
    heading(page, "LabelIfUC", "Used & Condition", c2, 1290);
    heading(page, "LabelIfUsed", "Used Only", c3, 1290, 1000);
    heading(page, "LabelMatchAll", "All", c1, 3600);
    heading(page, "LabelMatchCondition", "Condition", c2, 3600);
    heading(page, "LabelOffsetBoth", "Real & Apparent", c1, 4560);
    heading(page, "LabelOffsetApparent", "Apparent", c2, 4560);
    heading(page, "LabelOffsetReal", "Real", c3, 4560, 1000);

    struct Row {
        const char* label;
        int labelTop;
        const char* frameName;
        int frameTop;
        int buttonTop;
        QRadioButton** buttons[3];
        const char* names[3];
    };
    const Row rows[] = {
        {"IF options", 1560, "Frame3", 1320, 240, {&OptionIfAll, &OptionIfUC, &OptionIfUsed},
         {"OptionIfAll", "OptionIfUC", "OptionIfUsed"}},
        {"SUMIF options", 2040, "Frame4", 1800, 240, {&OptionSUMIFAll, &OptionSUMIFUC, &OptionSUMIFUsed},
         {"OptionSUMIFAll", "OptionSUMIFUC", "OptionSUMIFUsed"}},
        {"Lookup options", 2520, "Frame5", 2280, 240, {&OptionLookupAll, &OptionLookupUC, &OptionLookupUsed},
         {"OptionLookupAll", "OptionLookupUC", "OptionLookupUsed"}},
        {"Index options", 3000, "Frame6", 2760, 240, {&OptionIndexAll, nullptr, &OptionIndexUsed},
         {"OptionIndexAll", nullptr, "OptionIndexUsed"}},
        {"Match options", 3720, "Frame7", 3600, 120, {&OptionMatchAll, &OptionMatchCondition, nullptr},
         {"OptionMatchAll", "OptionMatchCondition", nullptr}},
        {"Offset options", 4680, "Frame8", 4560, 120,
         {&OptionOffsetBoth, &OptionOffsetApparent, &OptionOffsetReal},
         {"OptionOffsetBoth", "OptionOffsetApparent", "OptionOffsetReal"}},
        {"Indirect options", 5040, "Frame9", 4920, 120,
         {&OptionIndirectBoth, &OptionIndirectApparent, &OptionIndirectReal},
         {"OptionIndirectBoth", "OptionIndirectApparent", "OptionIndirectReal"}},
    };
    const int columnLeft[3] = {120, 1440, 3000};
    for (const Row& r : rows) {
        QWidget* f = frame(page, r.frameName, 1800, r.frameTop, 3495, r.buttonTop + 300);
        QRadioButton* first = nullptr;
        for (int c = 0; c < 3; ++c) {
            if (!r.buttons[c])
                continue;
            *r.buttons[c] = radio(f, r.names[c], QString(), columnLeft[c], r.buttonTop,
                                  QString(r.label) + " " + QString::number(c + 1));
            if (!first)
                first = *r.buttons[c];
        }
        QLabel* l = label(page, "", r.label, 240, r.labelTop);
        l->move(l->x(), f->y() + first->y() + (first->height() - l->height()) / 2);
    }

    ButtonNormalDrilling = button(page, "ButtonNormalDrilling", "&Normal Drilling", 360, 5400, 1335, 375);
    ButtonMinimizeDrilling = button(page, "ButtonMinimizeDrilling", "&Most Intelligent", 3840, 5400, 1335, 375);
    // A widened button keeps its right edge.
    ButtonMinimizeDrilling->move(twips(3840 + 1335) - ButtonMinimizeDrilling->width(), ButtonMinimizeDrilling->y());
}

void OptionsForm::buildAdvancedPage(QWidget* page)
{
    auto* FrameMenuLocation = group(page, "FrameMenuLocation", "Location of menus", 360, 240, 4815, 1455);
    CheckBoxWorksheetMenu = check(FrameMenuLocation, "CheckBoxWorksheetMenu", "Show on &Worksheet Menu", 120, 240);
    CheckBoxToolsMenu = check(FrameMenuLocation, "CheckBoxToolsMenu", "Show on &Tools Menu", 120, 600);
    CheckBoxShortcutMenu = check(FrameMenuLocation, "CheckBoxShortcutMenu", "Show on &Right Click Menu", 120, 960);
    CheckBoxUnhide = check(page, "CheckBoxUnhide", "Always &Unhide", 480, 1800);
    CheckBoxShowTracers = check(page, "CheckBoxShowTracers", "Show Tracer &Arrows", 480, 2160);
    CheckBoxRowColumnLabels =
        check(page, "CheckBoxRowColumnLabels", "Prompt before removing Row and Column &Labels", 480, 2520);
    CheckBoxWindowOnTop = check(page, "CheckBoxWindowOnTop", "Keep &Kelvor window on Top", 480, 2880);
    CheckBoxShowStatusBar = check(page, "CheckBoxShowStatusBar", "Show the &Status Bar", 480, 3240);
    CheckBoxIgnoreConstantsIfZeroOrOne = check(page, "CheckBoxIgnoreConstantsIfZeroOrOne",
                                               "Ignore constant in formula if &zero or one", 480, 3600);
    CheckBoxWarnMaxItemsOff =
        check(page, "CheckBoxWarnMaxItemsOff", "Warn before turning &off maximum items limit", 480, 3960);
    CheckBoxMakeWorkingCopy =
        check(page, "CheckBoxMakeWorkingCopy", "Drill on &copy rather than original", 480, 4320);
}

void OptionsForm::connectRules()
{
    auto onSelect = [this](QRadioButton* b, auto rule) {
        connect(b, &QRadioButton::toggled, this, APP_SLOT("Option_Click", [this, b, rule](bool on) {
                    if (on)
                        (this->*rule)(b);
                }));
    };
    for (QRadioButton* b : {OptionDepthStep, OptionDepthLevels, OptionDepthAll})
        onSelect(b, &OptionsForm::depthButtons);
    for (QRadioButton* b : {OptionMaxItemsStop, OptionMaxItemsAsk})
        onSelect(b, &OptionsForm::limitButtons);
    connect(OptionMaxItemsIgnore, &QRadioButton::toggled, this, APP_SLOT("OptionMaxItemsIgnore_Click", [this](bool on) {
                if (on)
                    OptionMaxItemsIgnore_Click();
            }));
    for (QRadioButton* b : {OptionLinksAlways, OptionLinksNever, OptionLinksAsk})
        onSelect(b, &OptionsForm::linksRule);
    for (const auto& [b, always] : rowAlways_)
        onSelect(b, &OptionsForm::displayGridRule);
    connect(OptionDepthNumber, &QLineEdit::textChanged, this, APP_METHOD_SLOT(OptionDepthNumber_Change));
    OptionMaxItemsNumber->installEventFilter(this);
    for (QCheckBox* b : {CheckBoxWorksheetMenu, CheckBoxToolsMenu, CheckBoxShortcutMenu})
        connect(b, &QCheckBox::toggled, this, APP_SLOT("menuLocation_Click", [this, b] { menuLocation_Click(b); }));

    connect(OptionTabs, &QTabWidget::currentChanged, this, APP_METHOD_SLOT(OptionTabs_Click));
    connect(ButtonOK, &QPushButton::clicked, this, APP_METHOD_SLOT(ButtonOK_Click));
    connect(ButtonCancel, &QPushButton::clicked, this, APP_METHOD_SLOT(ButtonCancel_Click));
    connect(ButtonHelp, &QPushButton::clicked, this, APP_METHOD_SLOT(ButtonHelp_Click));
    connect(ButtonNormalDrilling, &QPushButton::clicked, this,
            APP_METHOD_SLOT(ButtonNormalDrilling_Click));
    connect(ButtonMinimizeDrilling, &QPushButton::clicked, this,
            APP_METHOD_SLOT(ButtonMinimizeDrilling_Click));
    connect(&Timer1_, &QTimer::timeout, this, APP_METHOD_SLOT(Timer1_Timer));
}

}  // namespace kapp
