#pragma once
// The commands of the program that runs beside the spreadsheet, as the windows offer
// them: on a menu of the program's own on the menu bar, on the Tools menu and on the
// cell's context menu. The program owns the actions (their texts, shortcuts and enabled
// state); every window shows the same actions.

#include <QList>
#include <QString>

class QAction;

namespace xlview {

struct ProgramCommands {
    QString menuTitle;             // the program's menu on the menu bar
    QList<QAction*> menuBar;       // that menu's entries; none: no such menu
    QList<QAction*> toolsMenu;     // added to the Tools menu
    QList<QAction*> contextMenu;   // added to the cell's context menu
    QList<QAction*> helpMenu;      // the Help menu's entries; none: no Help menu
};

}  // namespace xlview
