#pragma once
// Form layouts are designed in twips (1/1440 inch): 15 twips make one pixel at 96 dpi,
// scaled with the screen's logical dpi.

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace trk {

inline qreal screenLogicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

inline int twipsToPixels(int twips, qreal logicalDpi = screenLogicalDpi())
{
    return static_cast<int>(std::lround(twips / 15.0 * logicalDpi / 96.0));
}

}  // namespace trk
