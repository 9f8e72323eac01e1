#include "app/mapwindow/map_services.h"

#include <QMenu>
#include <QPrinterInfo>
#include <QTime>

namespace kapp {

int32_t clockSecondOfMinute() { return QTime::currentTime().second(); }

QStringList systemPrinters() { return QPrinterInfo::availablePrinterNames(); }

void popupAt(QMenu* menu, const QPoint& where) { menu->popup(where); }

}  // namespace kapp
