#pragma once
// Test support: what a laid-out window shows badly. Every visible control's text must fit
// its size, and no control may leave its window, be cut by its parent or overlap another.

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QWidget>

#include <initializer_list>
#include <string>
#include <vector>

namespace trk::test {

// Creates the process's QApplication on the offscreen platform, once. Never destroyed:
// widgets still alive at exit are not torn down after the statics they refer to.
inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kelvor-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

inline std::string describe(const QWidget* w)
{
    QString name = w->objectName();
    if (name.isEmpty()) {
        if (auto* b = qobject_cast<const QAbstractButton*>(w))
            name = b->text();
        else if (auto* l = qobject_cast<const QLabel*>(w))
            name = l->text().left(30);
    }
    return std::string(w->metaObject()->className()) + " '" + name.toStdString() + "'";
}

inline bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QGroupBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTabWidget*>(w);
}

// What the control's text needs; an empty size when it has no text to fit.
inline QSize needed(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->wordWrap())
            return QSize(0, l->heightForWidth(l->width()));
        return l->minimumSizeHint();
    }
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        QSize s = e->minimumSizeHint();
        // A box that takes few characters shows all of them.
        if (e->maxLength() <= 64)
            s.setWidth(std::max(s.width(), e->fontMetrics().horizontalAdvance(QString(e->maxLength(), QChar('0'))) + 6));
        return s;
    }
    return w->minimumSizeHint();
}

// The faults of the window as it is laid out now (visible controls only).
inline std::vector<std::string> layoutFaults(QWidget& window)
{
    std::vector<std::string> faults;
    const QRect inside = window.rect();
    const auto all = window.findChildren<QWidget*>();
    std::vector<QWidget*> controls;
    for (QWidget* w : all)
        if (isControl(w) && w->isVisibleTo(&window))
            controls.push_back(w);
    for (QWidget* w : controls) {
        const QSize need = needed(w);
        if (w->width() < need.width() || w->height() < need.height())
            faults.push_back(describe(w) + " is " + std::to_string(w->width()) + "x" + std::to_string(w->height()) +
                             ", its text needs " + std::to_string(need.width()) + "x" + std::to_string(need.height()));
        const QRect placed(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (!inside.contains(placed))
            faults.push_back(describe(w) + " leaves its window");
        for (QWidget* p = w->parentWidget(); p && p != &window; p = p->parentWidget()) {
            const QRect inParent(w->mapTo(p, QPoint(0, 0)), w->size());
            if (!p->rect().contains(inParent)) {
                faults.push_back(describe(w) + " is cut by " + describe(p));
                break;
            }
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i]->parentWidget() == controls[j]->parentWidget() &&
                controls[i]->geometry().intersects(controls[j]->geometry()))
                faults.push_back(describe(controls[i]) + " overlaps " + describe(controls[j]));
    return faults;
}

// Runs body(points) with the application's font at each point size (0: the font as it
// is), then gives the application its font back.
template <class F>
void atFontSizes(std::initializer_list<int> sizes, F&& body)
{
    const QFont saved = QApplication::font();
    for (int points : sizes) {
        QFont font = saved;
        if (points)
            font.setPointSize(points);
        QApplication::setFont(font);
        body(points);
    }
    QApplication::setFont(saved);
}

}  // namespace trk::test
