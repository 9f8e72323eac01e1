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
    // One division, so that an exact half pixel rounds up at any resolution.
    return static_cast<int>(std::lround(twips * logicalDpi / 1440.0));
}

}  // namespace trk
