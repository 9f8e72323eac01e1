#include "app/mapwindow/tree_form.h"
#include "app/mapwindow/tree_form_scopes.h"

#include "app/automation/application.h"
#include "app/context/default_instance.h"
#include "app/errortrap/app_trap.h"
#include "app/localisation/form_metrics.h"
#include "app/localisation/localisation.h"
#include "app/mapnodes/klv_printer.h"
#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/tree_part.h"
#include "app/mapnodes/tree_parts.h"
#include "app/mapwindow/map_highlight.h"
#include "app/mapwindow/map_refresh.h"
#include "app/mapwindow/map_status_bar.h"
#include "app/mapwindow/program_engine.h"
#include "app/mapwindow/toolbar_images.h"
#include "app/settings/settings.h"

#include "engine/model/model_part.h"
#include "engine/model/model_part_graph.h"

#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <utility>

TRK_MODULE("TreeForm")

namespace kapp {

namespace {

struct FormState {
    DefaultInstance<TreeForm> instance;
    MapServices services;
};

FormState& state()
{
    static FormState s;
    return s;
}

struct ButtonDesign {
    const char* key;
    const char* tag;
    const char* image;
};
constexpr ButtonDesign kButtons[] = {
    {"GoHere", "Go to the selected item", "GoHere"},
    {"ChangeName", "Change the name shown for the selected item", "ChangeName"},
    {"Refresh", "Update to reflect changes in the spreadsheet(s)", "Refresh"},
    {"OnlyCurrentPath", "Collapse the tree except for the current path", "CollapseExcept"},
    {"GoHome", "Go back to the top of the tree", "GoHome"},
    {"Printer", "Print Results Window", "Printer"},
    {"Copy", "Copy the results window to the clipboard", "Copy"},
    {"Help", "Display the Help file", "Help"},
};

// The window as designed, in twips.
constexpr int kTreeTop = 480;
constexpr int kTreeHeight = 6135;
constexpr int kTreeWidth = 8295;
constexpr int kStatusHeight = 375;
// What the sizing leaves of the window's outer size to the tree view: its height less
// these with the status bar shown and without, its width less the last.
constexpr int kTreeHeightLessWithBar = 1350;
constexpr int kTreeHeightLessWithoutBar = 750;
constexpr int kTreeWidthLess = 210;

// Puts a new entry named so at the top of the menu.
void insertFirst(QMenu& menu, const QString& text, const QString& name)
{
    auto* entry = new QAction(text, &menu);
    entry->setObjectName(name);
    const QList<QAction*> existing = menu.actions();
    menu.insertAction(existing.isEmpty() ? nullptr : existing.first(), entry);
}

QWidget* outermostParent(QWidget& w)
{
    QWidget* top = nullptr;
    for (QWidget* p = w.parentWidget(); p; p = p->parentWidget())
        top = p;
    return top;
}

int toTwips(int pixels)
{
    const int perInch = twips(1440);
    return perInch > 0 ? (pixels * 1440 + perInch / 2) / perInch : 0;
}

}  // namespace

// ---- Default instance ----------------------------------------------------------------------

TreeForm* TreeForm::instance()
{
    return state().instance.load([] { return new TreeForm; }, &TreeForm::UnloadInstance, [](TreeForm& f) {
        globals().treeForm = &f;
        f.Form_Load();
        f.loaded_ = true;
    });
}

TreeForm* TreeForm::loadedInstance() { return state().instance.loaded(); }

MapServices& TreeForm::loadServices() { return state().services; }

void TreeForm::UnloadInstance() { state().instance.unload(&TreeForm::doUnload); }

void TreeForm::forgetInstance()
{
    state().instance.forget(this);
    if (globals().treeForm == this)
        globals().treeForm = nullptr;
}

void TreeForm::connectToProgram()
{
    loadServices().engine = std::make_shared<ProgramEngine>();
    setMapWindowAccess({[]() -> MapBuilders* { return TreeForm::instance(); },
                        []() -> MapBuilders* { return TreeForm::loadedInstance(); }});
}

TreeForm::TreeForm()
{
    setObjectName("TreeForm");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle("Kelvor");
    setWindowIcon(programIcon());
    Timer1_.setObjectName("Timer1");
    connect(&Timer1_, &QTimer::timeout, this, APP_METHOD_SLOT(Timer1_Timer));
    buildControls();
    rowsShown_.setSingleShot(true);
    rowsShown_.setInterval(0);
    connect(&rowsShown_, &QTimer::timeout, this, APP_SLOT("fitToRows", [this] { fitToRows(false); }));
    connect(&TreeView1->nodes(), &QAbstractItemModel::rowsInserted, &rowsShown_, qOverload<>(&QTimer::start));
    connect(&TreeView1->nodes(), &QAbstractItemModel::modelReset, &rowsShown_, qOverload<>(&QTimer::start));
}

TreeForm::~TreeForm() { forgetInstance(); }

Localisation& TreeForm::loc() { return *globals().AppTexts; }
Settings& TreeForm::settings() { return *globals().AppSettings; }

// ---- Controls ------------------------------------------------------------------------------

void TreeForm::buildControls()
{
    TreeView1 = new MapTreeView(this);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setGeometry(twipsRect(0, kTreeTop, kTreeWidth, kTreeHeight));
    content_ = std::make_unique<MapContent>(*this, *TreeView1);
    highlight_ = std::make_unique<MapHighlight>(*content_);
    refresh_ = std::make_unique<MapRefresh>(*content_, [this](const ModelPartRef& item) { return drillOneLevel(item, false); });
    connect(TreeView1, &MapTreeView::nodeClicked, this,
            APP_SLOT("TreeView1_NodeClick", [this](MapNode* node) { TreeView1_NodeClick(node); }));
    connect(TreeView1, &MapTreeView::nodeExpanded, this,
            APP_SLOT("TreeView1_Expand", [this](MapNode* node) { TreeView1_Expand(node); }));
    connect(TreeView1, &MapTreeView::nodesExpanded, this,
            APP_SLOT("TreeView1_Expand", [this](const std::vector<MapNode*>& nodes) { expandedTogether(nodes); }));
    connect(TreeView1, &MapTreeView::nodeCollapsed, this,
            APP_SLOT("TreeView1_Collapse", [this](MapNode* node) { TreeView1_Collapse(node); }));
    connect(TreeView1, &MapTreeView::nodeDoubleClicked, this, APP_METHOD_SLOT(TreeView1_DblClick));
    // A node selected by the keyboard shows its panels as a clicked one does.
    connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            APP_SLOT("TreeView1_NodeSelected", [this] {
                if (content_->eventsOn() && content_->hasParts() && TreeStatusBar->isVisible())
                    reportingErrors([this] { refresh_status_bar(selected_node().get()); });
            }));
    // The expander of a node not drilled yet drills it, as a double-click does.
    connect(TreeView1, &MapTreeView::drillAsked, this, APP_SLOT("TreeView1_DblClick", [this](MapNode* node) {
                TreeView1->setSelectedNode(node);
                TreeView1_DblClick();
            }));
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    buildToolbar();
    buildStatusBar();
    buildKeys();
    setGeometry(QRect(QPoint(twips(165), twips(0)), QSize(twips(8385), twips(6795))));
}

void TreeForm::buildToolbar()
{
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName("Toolbar1");
    Toolbar1->setIconSize(toolbarIconSize(Toolbar1->font()));
    Toolbar1->setMovable(false);
    Toolbar1->setMouseTracking(true);
    Toolbar1->installEventFilter(this);
    for (const ButtonDesign& b : kButtons) {
        auto* button = new QToolButton(Toolbar1);
        button->setObjectName(b.key);
        button->setProperty("tag", QString::fromUtf8(b.tag));
        button->setProperty("imageKey", QString::fromUtf8(b.image));
        button->setAccessibleName(QString::fromUtf8(b.tag));
        button->setAutoRaise(true);
        button->setMouseTracking(true);
        button->installEventFilter(this);
        const QString key = b.key;
        connect(button, &QToolButton::clicked, this,
                APP_SLOT("Toolbar1_ButtonClick", [this, key] { Toolbar1_ButtonClick(key); }));
        Toolbar1->addWidget(button);
        buttons_.push_back(button);
    }
    PrinterMenu = new QMenu(this);
    PrinterMenu->setObjectName("PrinterMenu");
    QToolButton* printer = button("Printer");
    printer->setMenu(PrinterMenu);
    printer->setPopupMode(QToolButton::MenuButtonPopup);
    connect(PrinterMenu, &QMenu::triggered, this,
            APP_SLOT("Toolbar1_ButtonMenuClick", [this](QAction* a) { Toolbar1_ButtonMenuClick(a->text()); }));
    Toolbar1->move(twips(120), twips(60));
    Toolbar1->adjustSize();
}

void TreeForm::buildStatusBar()
{
    statusBar_ = std::make_unique<MapStatusBar>(
        this, APP_SLOT("TreeStatusBar_PanelClick", [this](StatusPanel* clicked) { TreeStatusBar_PanelClick(clicked); }));
    TreeStatusBar = statusBar_->bar();
    // The entries of the panels' popup menus, each to its procedure.
    const std::pair<const char*, void (TreeForm::*)()> entries[] = {
        {"MenuRefreshNow", &TreeForm::MenuRefreshNow_Click},
        {"MenuAutoRefresh", &TreeForm::MenuAutoRefresh_Click},
        {"MenuWarnFormulaContainsConstant", &TreeForm::MenuWarnFormulaContainsConstant_Click},
        {"MenuWarnHasError", &TreeForm::MenuWarnHasError_Click},
        {"MenuWarnIsUnknown", &TreeForm::MenuWarnIsUnknown_Click},
        {"MenuWarnInvalidData", &TreeForm::MenuWarnInvalidData_Click},
        {"MenuShowThisItem", &TreeForm::MenuShowThisItem_Click},
        {"MenuShowKeensiftOnly", &TreeForm::MenuShowKeensiftOnly_Click},
    };
    for (const auto& [name, handler] : entries)
        connect(statusBar_->entry(name), &QAction::triggered, this,
                APP_SLOT(name, [this, handler = handler] { (this->*handler)(); }));
}

StatusPanel* TreeForm::panel(const QString& key) const { return statusBar_->panel(key); }

QToolButton* TreeForm::button(const QString& key) const
{
    for (QToolButton* b : buttons_)
        if (b->objectName() == key)
            return b;
    return nullptr;
}

void TreeForm::pumpMessages()
{
    // Pending messages are taken every few milliseconds, not before every node: a
    // large map then costs the event loop next to nothing and stays responsive.
    const int interval = services_.pumpInterval;
    if (interval < 0)
        return;
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const int64_t now = clock.elapsed();
    if (interval > 0 && now - lastPump_ < interval)
        return;
    lastPump_ = now;
    QCoreApplication::processEvents();
}

// ---- Load ------------------------------------------------------------------------------------

void TreeForm::Form_Load()
{
    APP_PROC("Form_Load");
    // In the toolbar's own colours, a style sheet's included.
    TRK(Toolbar1->ensurePolished());
    for (const ButtonDesign& b : kButtons)
        TRK(button(b.key)->setIcon(toolbarImage(QString::fromUtf8(b.image) + "EN", Toolbar1->palette())));
    TRK(fillPrinterMenu());
    // Nothing to refresh until a recalculation asks for it.
    TRK(button("Refresh")->setEnabled(false));
    TRK(content_->makeParts());
    bool bar = false;
    TRK(placement_.setOnTop(settings().AlwaysOnTop()));
    TRK(bar = settings().ShowStatusBar());
    TRK(TreeStatusBar->setVisible(bar));
    // Opened wide enough for the status bar's panels at the current font (the user may
    // make it narrower).
    int wide = width();
    TRK_IF(bar) TRK(wide = std::max(wide, TreeStatusBar->minimumSizeHint().width()));
    TRK(resize(wide, twips(kTreeTop + kTreeHeight + (bar ? 10 + kStatusHeight : 0) + 20)));
    TRK(Form_Resize());
}

void TreeForm::fillPrinterMenu()
{
    APP_PROC("fillPrinterMenu");
    QStringList names;
    TRK(names = services_.installedPrinters());
    TRK(PrinterMenu->clear());
    // Enabled with no printer installed too: the print dialog offers printing to a file.
    TRK(button("Printer")->setEnabled(true));
    // Each entry goes in first, so the menu lists the printers in reverse order.
    for (int i = 1; i <= names.size(); ++i)
        TRK(insertFirst(*PrinterMenu, names[i - 1], QString("Printer%1").arg(i)));
}

// ---- Activation --------------------------------------------------------------------------------

void TreeForm::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange && Toolbar1) {
        // The toolbar is placed by hand, so it takes the size its larger images need.
        Toolbar1->setIconSize(toolbarIconSize(Toolbar1->font()));
        Toolbar1->adjustSize();
        if (isVisible())
            trk::appGuard(trk_module_, "Form_Resize", [this] { Form_Resize(); });
    }
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !unloading_)
        trk::appGuard(trk_module_, "Form_Activate", [this] { Form_Activate(); });
}

void TreeForm::Form_Activate()
{
    reportingErrors([&] {
        content_->setEventsOn(true);
        if (TemporarilyHidden_) {
            Minimize();
        } else {
            // On top: above its spreadsheet window, not above every window of the desktop.
            placement_.setOnTop(settings().AlwaysOnTop());
            SetAppIcon();
        }
        showCaptionAndStatus();
    });
}

void TreeForm::showCaptionAndStatus()
{
    setWindowTitle(QString::fromStdString(TreeTitle_));
    if (settings().ShowStatusBar()) {
        // The selected node's panels; the root's while none is selected.
        PartRef shown = content_->hasParts() ? selected_node() : nullptr;
        if (!shown && content_->hasParts())
            shown = Parts().find("Root");
        refresh_status_bar(shown.get());
        TreeStatusBar->setVisible(true);
        TreeStatusBar->setEnabled(true);
    } else {
        TreeStatusBar->setVisible(false);
        TreeStatusBar->setEnabled(false);
    }
}

void TreeForm::SetAppIcon()
{
    APP_PROC("SetAppIcon");
    QWidget* top = nullptr;
    TRK(top = outermostParent(*this));
    TRK_IF(top) TRK(top->setWindowIcon(windowIcon().isNull() ? programIcon() : windowIcon()));
}

std::shared_ptr<Application> TreeForm::MyApp() { return std::dynamic_pointer_cast<Application>(MyApp_); }

void TreeForm::setMyApp(std::shared_ptr<Application> app) { MyApp_ = std::move(app); }

std::vector<std::string> TreeForm::NodeWorkBookNames()
{
    std::vector<std::string> names;
    if (!content_->hasParts())
        return names;
    // Read from the nodes' items: asking makes no part.
    TreeView1->nodes().forEach([&](MapNode& node) {
        if (!TreeView1->nodes().hasEntry(node))
            return;
        const ModelPartRef item = node.Item();
        names.push_back(item ? item->WorkBookName() : std::string());
    });
    return names;
}

void TreeForm::SetTreeTitle(const std::string& title)
{
    TreeTitle_ = title.empty() ? "Kelvor" : title;
    // A title is given only when the drill stopped at the item limit.
    itemsLimited_ = !title.empty();
}

void TreeForm::Restore()
{
    APP_PROC("Restore");
    TRK(placement_.restore());
}

void TreeForm::Minimize()
{
    APP_PROC("Minimize");
    TRK(placement_.minimize());
}

void TreeForm::MakeNiceSize(bool)
{
    APP_PROC("MoveOutOfTheWay");
    TRK(setWindowState(Qt::WindowNoState));
    TRK(placement_.moveAside());
    MapNode* selected = nullptr;
    TRK(selected = TreeView1->SelectedNode());
    TRK_IF(selected) TRK(selected->EnsureVisible());
}

void TreeForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Placed before the window manager first maps it, at a first size that fits its rows.
    if (e->spontaneous())
        return;
    trk::appGuard(trk_module_, "Form_Show", [this] {
        if (!firstShown_)
            fitToRows(true);
        placement_.aboutToShow();
    });
    // A map is shown to be worked with: it asks to become the active window, and shows its
    // caption and status bar at once, since a window manager may keep the focus where it
    // was (on a working copy's window just opened, say) and no activation come.
    if (!std::exchange(firstShown_, true)) {
        activateWindow();
        reportingErrors([this] {
            // A new map starts with its root selected: what the status bar describes.
            if (!TreeView1->SelectedNode())
                if (MapNode* root = content_->hasParts() ? TreeView1->Node("Root") : nullptr)
                    TreeView1->setSelectedNode(root);
            showCaptionAndStatus();
        });
    }
}

void TreeForm::setStatusBarVisible(bool visible)
{
    APP_PROC("setStatusBarVisible");
    TRK(TreeStatusBar->setVisible(visible));
    TRK(Form_Resize());
}

// ---- Sizing --------------------------------------------------------------------------------------

void TreeForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (loaded_)
        trk::appGuard(trk_module_, "Form_Resize", [this] { Form_Resize(); });
}

// Sizes in twips of the window's outer size, as the window manager frames it.
void TreeForm::Form_Resize()
{
    APP_PROC("Form_Resize");
    std::string description;
    if (int32_t failed = trk::ignoreErrors([this] { content_->Freeze(); }, &description)) {
        loc().ErrorLocal(failed, std::nullopt, description);
        return;
    }
    trk::ignoreErrors([this] {
        if (isMinimized())
            return;
        const QRect frame = frameGeometry();
        const int frameW = frame.width() - width();
        const int frameH = frame.height() - height();
        int outerW = toTwips(frame.width());
        int outerH = toTwips(frame.height());
        constexpr int least = MapPlacement::kMinimumSide;
        if (outerH < least || outerW < least) {
            outerH = std::max(outerH, least);
            outerW = std::max(outerW, least);
            resize(twips(outerW) - frameW, twips(outerH) - frameH);
        }
        const bool bar = settings().ShowStatusBar();
        TreeStatusBar->setVisible(bar);

        const int treeHeight = outerH - (bar ? kTreeHeightLessWithBar : kTreeHeightLessWithoutBar);
        const int treeWidth = outerW - kTreeWidthLess;
        // A larger font makes the status bar taller than designed; the tree then stops
        // above it rather than running under it.
        const int statusHeight = bar ? std::max(twips(kStatusHeight), TreeStatusBar->sizeHint().height()) : 0;
        const int treeBottom = height() - statusHeight - (bar ? twips(10) : 0);
        // Likewise the toolbar's images grow with the font past their designed 16 pixels:
        // the tree then starts below the toolbar.
        const bool largerImages = Toolbar1->iconSize().height() > 16;
        const int treeTop = largerImages ? std::max(twips(kTreeTop), Toolbar1->geometry().bottom() + 1) : twips(kTreeTop);
        const int grown = treeTop - twips(kTreeTop);
        TreeView1->setGeometry(0, treeTop, twips(treeWidth),
                               std::max(0, std::min(twips(treeHeight) - grown, treeBottom - treeTop)));
        if (bar)
            TreeStatusBar->setGeometry(0, height() - statusHeight, width(), statusHeight);
    });
    TRK(content_->UnFreeze());
}

// The map covers no more of the books than its rows need: before its first show it is made
// no taller than they need, and later, while it keeps the place it opened at, it grows as
// rows are added. Never taller than designed, nor shorter than the least size the sizing
// keeps; its width stays as designed, for the status bar's panels.
void TreeForm::fitToRows(bool first)
{
    APP_PROC("fitToRows");
    if (first)
        designedHeight_ = height();
    else if (!placement_.keepsFirstPlace())
        return;
    const MapTreeView& tree = *TreeView1;
    const int need = tree.nodes().rowCount() * tree.rowHeight() + 2 * tree.frameWidth();
    // The sizing keeps the tree a set margin inside the window: the window changes by what
    // the tree needs more or less, in a step or two since the sizing works in twips.
    for (int step = 0; step < 3; ++step) {
        const int h = std::min(height() + need - tree.height(), designedHeight_);
        if (h == height() || (!first && h < height()))
            break;
        TRK_IF(first) TRK(resize(width(), h));
        TRK_IF(!first) TRK(placement_.setHeight(h));
        if (height() != h)
            break;  // at the least size, or as tall as the screen
    }
}

// ---- Unload ----------------------------------------------------------------------------------------

void TreeForm::closeEvent(QCloseEvent* e)
{
    e->ignore();
    trk::appGuard(trk_module_, "Form_Unload", [this] { doUnload(); });
}

void TreeForm::doUnload()
{
    if (unloading_)
        return;
    unloading_ = true;
    Timer1_.stop();
    // Gone from the context first: a request that the client starts while this window
    // ends its request loads a new window.
    forgetInstance();
    placement_.remember();
    Form_Unload();
    emit unloaded();
    deleteLater();
}

void TreeForm::Form_Unload()
{
    APP_PROC("Form_Unload");
    {
        FreezeScope frozen(*content_);
        TRK(content_->dropParts());
        TRK(TreeView1->Clear());
        TRK(results_.clear());
    }
    TRK(hide());
    std::shared_ptr<ApplicationLink> app = MyApp_;
    if (app) {
        // Raises AllDone(True) and ends the request, before the linked books close.
        TRK(app->FlagAllDone(true));
        TRK_IF(globals().AppSettings && settings().CloseLinked() && engine()) TRK(engine()->CloseLinkedBooks());
    }
    MyApp_.reset();
}

// ---- Event filter: tool tips by position, label edits ----------------------------------------------

bool TreeForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseMove) {
        if (auto* w = qobject_cast<QWidget*>(watched); w && (w == Toolbar1 || w->parentWidget() == Toolbar1)) {
            const QPoint at = w->mapTo(Toolbar1, static_cast<QMouseEvent*>(e)->position().toPoint());
            Toolbar1_MouseMove(at.x());
        }
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace kapp
