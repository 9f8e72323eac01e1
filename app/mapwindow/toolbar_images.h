#pragma once
// The map toolbar's eight images, found by resource name without regard to case
// ("GOHEREEN", "CHANGENAMEEN", "REFRESHEN", "COLLAPSEEXCEPTEN", "GOHOMEEN",
// "PRINTEREN", "COPYEN", "HELPEN"): the desktop theme's icon where it has one, else
// the picture drawn for this program. An unknown name raises error 326 (resource not found).

#include <QIcon>
#include <QString>

namespace kapp {

QIcon toolbarImage(const QString& resourceName);
// The picture drawn for this program alone, without the theme (16 x 16).
QIcon drawnToolbarImage(const QString& resourceName);

}  // namespace kapp
