#pragma once
// The map's status bar: five panels describing one node (refresh state, warnings, drill
// state, formula, circular reference), laid out to follow the font. The map window owns
// one; its status-bar procedures do their work here.

#include "app/mapwindow/status_panel.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QStatusBar;
class QWidget;

namespace klv {
class ModelPart;
}

namespace kapp {

class Localisation;
class TreePart;

class MapStatusBar {
public:
    // The warnings menu's entries, enabled for the warnings that apply to an item.
    struct WarningEntries {
        QAction* formulaContainsConstant = nullptr;
        QAction* hasError = nullptr;
        QAction* isUnknown = nullptr;
        QAction* invalidData = nullptr;
    };

    // The bar and its panels as children of the window; a click on a panel goes to `clicked`.
    MapStatusBar(QWidget* window, std::function<void(StatusPanel*)> clicked);

    QStatusBar* bar() const { return bar_; }
    StatusPanel* panel(const QString& key) const;

    // The five panels for the node's item (a placeholder's fixed texts); the drill panel
    // tells when the drill stopped at the item limit.
    void describe(TreePart& part, bool needsRefresh, bool itemsLimited, const WarningEntries& warnings);
    // Whether any warning applies to the item, each entry enabled for its own.
    bool warnings(klv::ModelPart& cell, const WarningEntries& entries);
    // The refresh panel: "Refresh" while a refresh is due, else "Ready"; "Refreshing" while one runs.
    void showRefreshState(bool needsRefresh, bool raised);
    void showRefreshing();

private:
    Localisation& loc() const;

    QStatusBar* bar_;
    std::vector<StatusPanel*> panels_;
};

}  // namespace kapp
