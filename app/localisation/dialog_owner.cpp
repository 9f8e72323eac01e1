#include "app/localisation/dialog_owner.h"

#include "app/context/app_context.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace kapp {

namespace {

QPointer<QWidget>& requestWindowSlot()
{
    static QPointer<QWidget> window;
    return window;
}

bool showing(const QWidget* w) { return w && w->isVisible() && !w->isMinimized(); }

}  // namespace

QWidget* dialogOwner(const QWidget* opening)
{
    if (QWidget* modal = QApplication::activeModalWidget(); showing(modal) && modal != opening)
        return modal;
    // The map window is the one object of the context that is also a widget.
    if (auto* map = dynamic_cast<QWidget*>(globals().treeForm); showing(map))
        return map;
    if (QWidget* active = QApplication::activeWindow();
        showing(active) && active != opening && active->windowType() != Qt::Popup)
        return active;
    if (QWidget* request = requestWindow(); showing(request))
        return request;
    return nullptr;
}

void setRequestWindow(QWidget* window) { requestWindowSlot() = window ? window->window() : nullptr; }

QWidget* requestWindow() { return requestWindowSlot().data(); }

QRect keptInside(const QRect& frame, const QRect& area)
{
    if (!area.isValid())
        return frame;
    QRect r(frame.topLeft(), QSize(std::min(frame.width(), area.width()), std::min(frame.height(), area.height())));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}

QRect availableArea(const QWidget* window)
{
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect expectedFrame(const QWidget& window, const QWidget* framed)
{
    QRect frame = window.frameGeometry();
    if (frame != window.geometry() || !framed)
        return frame;
    // Not framed yet: the window manager will give it the frame of its other windows.
    const QRect outer = framed->frameGeometry();
    const QRect inner = framed->geometry();
    return window.geometry().adjusted(outer.left() - inner.left(), outer.top() - inner.top(),
                                      outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void setFrameGeometry(QWidget& window, const QRect& frame, const QWidget* framed)
{
    const QRect outer = expectedFrame(window, framed);
    const QRect inner = window.geometry();
    const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                           outer.bottom() - inner.bottom());
    window.setGeometry(frame.marginsRemoved(margins));
}

void placeOver(QWidget& window, QWidget* owner)
{
    QWidget* top = owner ? owner->window() : nullptr;
    if (top == &window)
        top = nullptr;
    // A transient window stays above its owner and is not listed in the task bar apart.
    window.winId();
    if (QWindow* handle = window.windowHandle())
        handle->setTransientParent(top && top->windowHandle() ? top->windowHandle() : nullptr);
    window.ensurePolished();
    if (window.layout() && !window.isVisible())
        window.adjustSize();
    const QRect area = availableArea(top ? top : &window);
    QRect frame = expectedFrame(window, top);
    const QPoint centre = top ? top->frameGeometry().center() : area.center();
    frame.moveCenter(centre);
    setFrameGeometry(window, keptInside(frame, area), top);
}

OpenQuestions& OpenQuestions::instance()
{
    static OpenQuestions* questions = new OpenQuestions;
    return *questions;
}

QuestionScope::QuestionScope()
{
    OpenQuestions& q = OpenQuestions::instance();
    emit q.changed(++q.count_);
}

QuestionScope::~QuestionScope()
{
    OpenQuestions& q = OpenQuestions::instance();
    emit q.changed(--q.count_);
}

}  // namespace kapp
