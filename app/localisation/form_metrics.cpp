#include "app/localisation/form_metrics.h"

#include <qtforms/twips.h>

#include <QApplication>

namespace kapp {

int twips(int t) { return trk::twipsToPixels(t); }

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

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace kapp {

QIcon programIcon()
{
    static const QIcon icon = [] {
        QIcon result;
        for (int size : {16, 32, 48, 64}) {
            QPixmap pm(size, size);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            const double s = size / 32.0;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2e, 0x4a, 0x7d));
            p.drawRoundedRect(QRectF(1 * s, 1 * s, 30 * s, 30 * s), 6 * s, 6 * s);
            p.setPen(QPen(QColor(0xd8, 0xe2, 0xf3), 2 * s));
            p.drawLine(QPointF(16 * s, 9 * s), QPointF(9 * s, 23 * s));
            p.drawLine(QPointF(16 * s, 9 * s), QPointF(23 * s, 23 * s));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xf2, 0xb1, 0x34));
            p.drawEllipse(QPointF(16 * s, 9 * s), 4.5 * s, 4.5 * s);
            p.setBrush(QColor(0xff, 0xff, 0xff));
            p.drawEllipse(QPointF(9 * s, 23 * s), 4 * s, 4 * s);
            p.drawEllipse(QPointF(23 * s, 23 * s), 4 * s, 4 * s);
            result.addPixmap(pm);
        }
        return result;
    }();
    return icon;
}

}  // namespace kapp
