#pragma once
// What the map window takes from around it: the engine of its one-level drills, the
// clock of the auto-refresh tick, the installed printers, how often a map build takes
// pending messages and where a popup menu pops up. A window keeps the services it was
// loaded with; the program sets the engine once at start-up (TreeForm::connectToProgram)
// and a test puts its own through TreeFormProbe.

#include "app/mapwindow/map_engine.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QMenu;
class QPoint;

namespace kapp {

// The desktop's own: the clock's second of the minute, the printers Qt finds, and a
// popup at a point of the screen.
int32_t clockSecondOfMinute();
QStringList systemPrinters();
void popupAt(QMenu* menu, const QPoint& where);

struct MapServices {
    std::shared_ptr<MapEngine> engine;
    std::function<int32_t()> secondOfMinute = clockSecondOfMinute;
    // Read when the window loads (the printer drop-down) and when an entry is chosen.
    std::function<QStringList()> installedPrinters = systemPrinters;
    // A map build takes pending messages every that many milliseconds, before every
    // node (0), or never (negative; for measuring only).
    int pumpInterval = 15;
    // Where: the pointer that clicked a panel, or the panel whose key was pressed.
    std::function<void(QMenu*, const QPoint& where)> popup = popupAt;
};

}  // namespace kapp
