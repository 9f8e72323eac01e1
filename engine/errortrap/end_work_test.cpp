// The "end" answer: with a reset it unwinds to the slot's guard and the reset runs from
// the event loop, with the windows' timers running again; after a processor fault, or
// without a reset, it ends the process.

#include "engine/errortrap/end_work.h"
#include "engine/errortrap/guard.h"
#include "engine/errortrap/modal_script.h"

#include <automation/error.h>

#include <QWidget>

#include <gtest/gtest.h>

namespace {

class EndWork : public ::testing::Test {
protected:
    void SetUp() override
    {
        trk::test::ensureApplication();
        trap.handleError = [this](int32_t, const std::string&, const std::string&, const std::string&,
                                  const std::string&, int32_t) {
            ++reports;
            return int32_t{trk::EndProgram};
        };
        trap.endProgram = [] { trk::endWork(); };
        trk::setWorkReset([this] { ++resets; });
    }
    void TearDown() override
    {
        trk::runPendingReset();
        trk::setWorkReset(nullptr);
    }

    trk::Trap trap;
    int reports = 0, resets = 0;
};

}  // namespace

TEST_F(EndWork, TheAnswerUnwindsToTheGuardAndTheResetRunsFromTheEventLoop)
{
    std::vector<std::string> ran;
    auto inner = [&] {
        trk::Procedure trk_proc_{trap, "DrillDown", "drill_this_cell"};
        trk_proc_.run(__LINE__, [] { throw automation::AutomationError(5); });
        ran.push_back("after the failing statement");
    };
    auto outer = [&] {
        trk::Procedure trk_proc_{trap, "Application", "Analyze"};
        // An ignoring stretch does not swallow it either.
        trk::ignoreErrors([&] { trk_proc_.run(__LINE__, inner); });
        ran.push_back("after the call");
    };
    EXPECT_NO_THROW(trk::lastChance(trap, "FormWorking", "Timer1_Timer", outer));
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(resets, 0);  // not under the failing code
    QCoreApplication::processEvents();
    EXPECT_EQ(resets, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(resets, 1);
}

TEST_F(EndWork, AnErrorTheGuardItselfReportsEndsTheSameWay)
{
    EXPECT_NO_THROW(trk::lastChance(trap, "TreeForm", "Timer1_Timer", [] { throw automation::AutomationError(13); }));
    EXPECT_EQ(reports, 1);
    trk::runPendingReset();
    EXPECT_EQ(resets, 1);
}

TEST_F(EndWork, TheWindowsTimersRunAgainAfterTheResetTheProgramsWindowsDoNot)
{
    QWidget shown, gone;
    shown.show();
    QTimer kept(&shown), hidden(&gone);
    trk::resumeAfterReset({QPointer<QTimer>(&kept), QPointer<QTimer>(&hidden)});
    EXPECT_NO_THROW(trk::lastChance(trap, "TreeForm", "Timer1_Timer", [] { trk::endWork(); }));
    trk::runPendingReset();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(kept.isActive());
    EXPECT_FALSE(hidden.isActive());
}

namespace {
[[noreturn]] void endWithStatus3()
{
    std::fflush(nullptr);
    std::_Exit(3);
}
}  // namespace

TEST_F(EndWork, AfterAProcessorFaultOrWithoutAResetTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            trk::setProcessEnd(endWithStatus3);
            trk::markProcessUntrusted();
            trk::lastChance(trap, "TreeForm", "Timer1_Timer", [] { trk::endWork(); });
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
            trk::setWorkReset(nullptr);
            trk::lastChance(trap, "TreeForm", "Timer1_Timer", [] { trk::endWork(); });
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(trk::processUntrusted());
}
