#include "engine/errortrap/guard.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

struct RecordingTrap {
    std::deque<int32_t> answers;
    std::vector<int32_t> numbers;
    bool ended = false;
    trk::Trap trap{
        [this](int32_t n, const std::string&, const std::string&, const std::string& module,
               const std::string& procedure, int32_t line) {
            EXPECT_EQ(module, "FormWorking");
            EXPECT_EQ(procedure, "Timer1_Timer");
            EXPECT_EQ(line, 0);
            numbers.push_back(n);
            if (answers.empty())
                throw automation::AutomationError(1004, "no answer");
            int32_t a = answers.front();
            answers.pop_front();
            return a;
        },
        [this] {
            ended = true;
            throw trk::ProgramEnded{};
        },
        nullptr,
        nullptr,
    };
};

}  // namespace

TEST(LastChance, ReportsWhatReachesItAndNeverLetsItPass)
{
    RecordingTrap t;
    int runs = 0;
    auto body = [&] {
        ++runs;
        EXPECT_EQ(trk::Procedure::armedCount(), 1);
        if (runs == 1)
            throw automation::AutomationError(13);
    };

    t.answers = {trk::RetryStatement};
    trk::lastChance(t.trap, "FormWorking", "Timer1_Timer", body);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(t.numbers, std::vector<int32_t>{13});

    // Report, then go on: the body is not run again.
    runs = 0;
    t.numbers.clear();
    t.answers = {trk::SendReport, trk::SkipStatement};
    trk::lastChance(t.trap, "FormWorking", "Timer1_Timer", body);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(t.numbers, (std::vector<int32_t>{13, -1}));

    // A failing handler is swallowed here: nothing may reach the event loop.
    runs = 0;
    t.answers.clear();
    EXPECT_NO_THROW(trk::lastChance(t.trap, "FormWorking", "Timer1_Timer", body));

    runs = 0;
    t.answers = {trk::EndProgram};
    EXPECT_THROW(trk::lastChance(t.trap, "FormWorking", "Timer1_Timer", body), trk::ProgramEnded);
    EXPECT_TRUE(t.ended);
    EXPECT_EQ(trk::Procedure::armedCount(), 0);
}
