#include "app/errortrap/app_trap.h"
#include "app/errortrap/trk_common.h"
#include "engine/errortrap/err_handler.h"
#include "engine/errortrap/frm_err_handler.h"
#include "engine/errortrap/modal_script.h"

#include <QPushButton>

#include <gtest/gtest.h>

TRK_MODULE("Application")

namespace {

int32_t levelInside = -1;
void showOptions()
{
    APP_PROC("ShowOptions");
    levelInside = trk::NestingLevel();
}

}  // namespace

TEST(AppTrap, TheProgramAlwaysTracesTheEngineNever)
{
    trk::restartTrace({}, false);
    showOptions();
    EXPECT_EQ(levelInside, 1);
    EXPECT_EQ(trk::NestingLevel(), 0);
    [] {
        KLV_PROC("Parse");
        levelInside = trk::NestingLevel();
    }();
    EXPECT_EQ(levelInside, 0);
}

TEST(AppTrap, GuardedSlotsKeepErrorsFromTheEventLoop)
{
    auto saved = trk::appTrap().handleError;
    int reports = 0;
    trk::appTrap().handleError = [&](int32_t, const std::string&, const std::string&, const std::string& m,
                                     const std::string& p, int32_t) {
        EXPECT_EQ(m + "." + p, "TreeForm.Timer1_Timer");
        ++reports;
        return int32_t{trk::SkipStatement};
    };
    EXPECT_NO_THROW(trk::appGuard("TreeForm", "Timer1_Timer", [] { throw std::runtime_error("lost"); }));
    EXPECT_EQ(reports, 1);
    trk::appTrap().handleError = saved;
}

TEST(AppTrap, ASignalConnectedThroughTheGuardReportsAndTakesItsArguments)
{
    trk::test::ensureApplication();
    auto saved = trk::appTrap().handleError;
    std::vector<std::string> reports;
    trk::appTrap().handleError = [&](int32_t n, const std::string&, const std::string&, const std::string& m,
                                     const std::string& p, int32_t line) {
        reports.push_back(m + "." + p + " " + std::to_string(n) + " line " + std::to_string(line));
        return int32_t{trk::SkipStatement};
    };
    QPushButton button;
    button.setCheckable(true);
    std::vector<bool> seen;
    QObject::connect(&button, &QPushButton::toggled, &button, APP_SLOT("Check1_Click", [&](bool on) {
                         seen.push_back(on);
                         throw automation::AutomationError(13);
                     }));
    QObject::connect(&button, &QPushButton::clicked, &button,
                     APP_SLOT("Check1_MouseUp", [] { throw std::runtime_error("lost"); }));
    EXPECT_NO_THROW(button.click());
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_EQ(reports, (std::vector<std::string>{"Application.Check1_Click 13 line 0",
                                                 "Application.Check1_MouseUp 51 line 0"}));
    trk::appTrap().handleError = saved;
}
