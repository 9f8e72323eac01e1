#pragma once
// For tests of modal dialogs: acts on each modal window as it appears, one step per
// window, in order. Runs from a parentless timer, which the handler's timer pause does
// not touch.

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace trk::test {

class ModalScript {
public:
    using Step = std::function<void(QWidget* modal)>;

    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps))
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] { tick(); });
        poll_.start(5);
    }

    std::size_t stepsTaken() const { return next_; }
    bool finished() const { return next_ == steps_.size(); }

    static void pressKey(QWidget* w, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }

private:
    void tick()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_ || next_ >= steps_.size())
            return;
        last_ = w;
        steps_[next_++](w);
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QPointer<QWidget> last_;
    QTimer poll_;
};

// Creates the process's QApplication on the offscreen platform, once.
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

}  // namespace trk::test
