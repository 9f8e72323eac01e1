#pragma once
// The program's QApplication: every event is delivered, and every wait of the event loop
// spent, outside the error takers of the code that runs the loop (ErrorTakerBarrier), so
// that a processor fault in code the loop runs without a guard of its own, or one that
// arrives while the loop waits (a question box is open), takes the fault ending (recovery
// copies, then the process ends) instead of being thrown through the event loop into the
// statement that opened the box.

#include <QApplication>

#include <cstdint>

namespace trk {

class TrappedApplication : public QApplication {
public:
    TrappedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    int32_t takersWhileBlocked_ = -1;  // the count set aside while the loop waits
};

}  // namespace trk
