// The map window's keys: each popup of the status bar opens from the keyboard as a
// click on its panel opens it, F1 opens the map's help as the Help button does, and
// Escape on the toolbar goes back to the tree. The help names each key.

#include "app/mapwindow/tree_form.h"

#include "app/errortrap/app_trap.h"
#include "app/mapnodes/map_tree_view.h"
#include "app/mapwindow/status_panel.h"

#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>

TRK_MODULE("TreeForm")

namespace kapp {

namespace {

struct PanelKey {
    QKeyCombination key;
    const char* panel;
};
constexpr PanelKey kPanelKeys[] = {
    {Qt::ALT | Qt::Key_R, "PanelRefresh"},
    {Qt::ALT | Qt::Key_W, "PanelWarnings"},
    {Qt::ALT | Qt::Key_P, "PanelDrill"},
};

}  // namespace

void TreeForm::buildKeys()
{
    auto shortcut = [this](QKeySequence key, const char* name) {
        auto* s = new QShortcut(key, this);
        s->setObjectName(name);
        s->setContext(Qt::WindowShortcut);
        return s;
    };
    for (const PanelKey& k : kPanelKeys) {
        const QString key = QString::fromLatin1(k.panel);
        connect(shortcut(QKeySequence(k.key), k.panel), &QShortcut::activated, this,
                APP_SLOT("TreeStatusBar_PanelKey", [this, key] { TreeStatusBar_PanelKey(key); }));
    }
    connect(shortcut(QKeySequence(Qt::Key_F1), "KeyHelp"), &QShortcut::activated, this,
            APP_SLOT("Toolbar1_ButtonClick", [this] { Toolbar1_ButtonClick("Help"); }));
    connect(shortcut(QKeySequence(Qt::Key_Escape), "KeyBackToTree"), &QShortcut::activated, this,
            APP_SLOT("Toolbar1_Escape", [this] {
                QWidget* focused = focusWidget();
                if (focused && (focused == Toolbar1 || Toolbar1->isAncestorOf(focused)))
                    TreeView1->setFocus(Qt::ShortcutFocusReason);
            }));
}

void TreeForm::TreeStatusBar_PanelKey(const QString& key)
{
    // The panels are there to be read: with the status bar hidden, their keys do nothing.
    StatusPanel* p = panel(key);
    if (!p || !TreeStatusBar->isVisible())
        return;
    popupAnchor_ = p;
    TreeStatusBar_PanelClick(p);
    popupAnchor_ = nullptr;
}

void TreeForm::popup(QMenu* menu)
{
    // Over the panel a key opened it from, else at the pointer that clicked the panel.
    QPoint where = QCursor::pos();
    if (popupAnchor_)
        where = popupAnchor_->mapToGlobal(QPoint(0, -menu->sizeHint().height()));
    services_.popup(menu, where);
}

}  // namespace kapp
