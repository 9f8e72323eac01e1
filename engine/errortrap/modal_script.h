#pragma once
// For tests of modal dialogs: acts on each modal window as it appears, one step per
// window, in order. Runs from a parentless timer, which the handler's timer pause does
// not touch.

#include <qtforms/layout_check.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace trk::test {

class ModalScript {
public:
    using Step = std::function<void(QWidget* modal)>;

    explicit ModalScript(std::vector<Step> steps = {})
        : steps_(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()))
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] { tick(); });
        poll_.start(2);
    }
    // Runs `step` on the next modal window after those already scripted.
    ModalScript& then(Step step)
    {
        steps_.push_back(std::move(step));
        return *this;
    }

    std::size_t stepsTaken() const { return taken_; }
    // Steps not yet run.
    std::size_t pending() const { return steps_.size(); }
    bool finished() const { return steps_.empty(); }

    static void pressKey(QWidget* w, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }

private:
    void tick()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == last_ || steps_.empty())
            return;
        last_ = w;
        // Taken off the list first: the step may open the next modal window, whose own
        // event loop polls again before the step returns.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        ++taken_;
        step(w);
    }

    std::deque<Step> steps_;
    std::size_t taken_ = 0;
    QPointer<QWidget> last_;
    QTimer poll_;
};

}  // namespace trk::test
