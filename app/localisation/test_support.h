#pragma once
// Helpers for the program's widget tests: the one QApplication, and a script of
// actions run on the modal dialogs as they come up (message boxes, input boxes,
// modal forms), each action on the next new one.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

namespace kapp::testing {

inline QApplication& qtApp()
{
    static int argc = 1;
    static char name[] = "kelvorapp_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: widgets still alive at exit are not torn down after the statics
    // they refer to.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ModalScript {
public:
    using Action = std::function<void(QWidget*)>;

    ModalScript()
    {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    // Runs `act` on the next modal dialog that comes up.
    ModalScript& then(Action act)
    {
        actions_.push_back(std::move(act));
        return *this;
    }
    // Actions not yet run.
    std::size_t pending() const { return actions_.size(); }

private:
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == last_ || actions_.empty())
            return;
        last_ = w;
        Action act = std::move(actions_.front());
        actions_.pop_front();
        act(w);
    }

    QTimer timer_;
    std::deque<Action> actions_;
    QPointer<QWidget> last_;
};

inline void clickButton(QWidget* w, const char* name)
{
    if (auto* b = w->findChild<QAbstractButton*>(name))
        b->click();
}

}  // namespace kapp::testing
