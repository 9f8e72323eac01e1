#include "app/localisation/form_metrics.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace kapp {

namespace {
double logicalDpi()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->logicalDotsPerInch();
    return 96.0;
}
}  // namespace

int twips(int t) { return static_cast<int>(std::lround(t * logicalDpi() / 1440.0)); }

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

QFont boldDialogFont()
{
    QFont f = QApplication::font("QDialog");
    f.setBold(true);
    return f;
}

}  // namespace kapp
