#pragma once
// The program's QApplication: every event is delivered outside the error takers of the
// code that runs the event loop (ErrorTakerBarrier), so that a processor fault in code
// the loop runs without a guard of its own, for instance while a question box is open,
// takes the fault ending (recovery copies, then the process ends) instead of being
// thrown into the statement that opened the box.

#include <QApplication>

namespace trk {

class TrappedApplication : public QApplication {
public:
    TrappedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace trk
