// A fault in code that the event loop runs while a trapped statement waits in it (a
// question box is open) is a fault outside trapped code: it takes the fault ending, not
// the waiting statement's error tail.

#include "app/errortrap/exception_filter.h"
#include "app/errortrap/trapped_application.h"
#include "engine/errortrap/procedure.h"

#include <QCoreApplication>
#include <QEvent>

#include <csignal>
#include <functional>
#include <pthread.h>
#include <thread>

#include <gtest/gtest.h>

namespace {

class Faulting : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        volatile int* volatile p = nullptr;
        *p = 1;
        return true;
    }
};

// In the death test's own process: the program's application and fault handler, and a
// trapped statement running `wait` whose tail must never be reached.
[[noreturn]] void waitInATrappedStatement(const std::function<void()>& wait)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kelvor-test";
    static char* argv[] = {name, nullptr};
    trk::TrappedApplication app(argc, argv);
    trk::trkHandleException();
    trk::Trap trap{[](int32_t, const std::string&, const std::string&, const std::string&, const std::string&,
                      int32_t) -> int32_t { std::_Exit(7); },
                   [] {}, nullptr, nullptr};
    trk::Procedure trk_proc_{trap, "Localisation", "MsgBoxLocal"};
    trk_proc_.run(__LINE__, wait);
    std::_Exit(9);
}

// An event that faults, run by the loop as a question box's loop would.
[[noreturn]] void faultInAnEventWhileAStatementWaits()
{
    Faulting target;
    waitInATrappedStatement([&] {
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
    });
}

// A fault arriving while the loop waits for events (signalled from another thread to the
// waiting one).
[[noreturn]] void faultWhileTheLoopWaits()
{
    const pthread_t waiting = ::pthread_self();
    std::thread signaller([waiting] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::pthread_kill(waiting, SIGSEGV);
    });
    signaller.detach();
    waitInATrappedStatement([] {
        for (;;)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
}

}  // namespace

TEST(TrappedApplication, AFaultInAnEventWhileAStatementWaitsTakesTheFaultEnding)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(faultInAnEventWhileAStatementWaits(), ::testing::ExitedWithCode(1),
                "Description: Exception: Memory Access Fault");
    EXPECT_EXIT(faultWhileTheLoopWaits(), ::testing::ExitedWithCode(1), "Description: Exception: Memory Access Fault");
}
