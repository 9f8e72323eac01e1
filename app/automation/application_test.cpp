#include "app/automation/automation_test_support.h"

#include <automation/error.h>

using namespace kapp;
using namespace kapp::testing;

namespace {

using StartUp = StartedApp;

TEST_F(StartUp, VersionTextsGiveTheMajorVersionOrEndInShutDown)
{
    struct Case {
        const char* version;
        int32_t stage;
        int32_t excelVersion;
    };
    for (const Case& c : {Case{"9.0", klvInitializationOK, 9}, Case{"10.0", klvInitializationOK, 10},
                          Case{"11.0", klvInitializationOK, 11}, Case{"8", klvInitializationOK, 8},
                          Case{"abc", klvInitializationStageNothing, -99}, Case{"", klvInitializationStageNothing, -99},
                          Case{"1x.0", klvInitializationStageNothing, -99}}) {
        SCOPED_TRACE(c.version);
        auto other = xl::Application::create();
        other->setVersion(c.version);
        auto a = Application::create();
        a->setExcelInstance(other);
        EXPECT_EQ(a->InitializedOK(), c.stage);
        EXPECT_TRUE(other->EnableEvents());  // switch C on again on every way out
        if (c.stage == klvInitializationOK) {
            EXPECT_EQ(a->ExcelVersion(), c.excelVersion);
            EXPECT_EQ(a->ExcelInstance(), other);
            EXPECT_TRUE(a->Settings());
            EXPECT_EQ(xlApp(), other);
        } else {
            // The failed start-up shut the program down.
            EXPECT_FALSE(a->Settings());
            EXPECT_FALSE(a->ExcelInstance());
            EXPECT_FALSE(globals().XLApp);
        }
    }
}

TEST_F(StartUp, AFailingStepShutsDownAndKeepsTheStageReached)
{
    struct Case {
        bool settingsFail;
        int32_t stage;
    };
    for (const Case& c : {Case{true, klvInitializationStageExcelLink}, Case{false, klvInitializationStageReadSettings}}) {
        SCOPED_TRACE(c.stage);
        auto fail = []() -> std::nullptr_t { throw automation::AutomationError(7, "Out of memory"); };
        Application::setContextFactories(
            {c.settingsFail ? std::function<std::shared_ptr<Settings>()>([fail] { return fail(); })
                            : std::function<std::shared_ptr<Settings>()>(
                                  [this] { return std::make_shared<Settings>(store); }),
             c.settingsFail ? nullptr : std::function<std::shared_ptr<Localisation>()>([fail] { return fail(); })});
        auto other = xl::Application::create();
        auto a = Application::create();
        a->setExcelInstance(other);
        EXPECT_EQ(a->InitializedOK(), c.stage);
        EXPECT_FALSE(globals().AppSettings);
        EXPECT_FALSE(globals().AppTexts);
        EXPECT_FALSE(a->ExcelInstance());
        EXPECT_TRUE(other->EnableEvents());
        EXPECT_TRUE(reports.empty());
    }
}

TEST_F(StartUp, NothingAssignedChangesOnlyTheStage)
{
    app->setExcelInstance(nullptr);
    EXPECT_EQ(app->InitializedOK(), klvInitializationStageNothing);
    EXPECT_EQ(app->ExcelInstance(), host);
    EXPECT_TRUE(app->Settings());
    EXPECT_EQ(app->ExcelVersion(), std::stoi(host->Version()));
}

TEST_F(StartUp, ShutDownReleasesTheContextKeepsTheFieldsAndCanRunAgain)
{
    globals().StartBookPath = "/models";
    app->ShutDown();
    EXPECT_FALSE(app->Settings());
    EXPECT_FALSE(app->ExcelInstance());
    EXPECT_FALSE(globals().XLApp || globals().AppTexts || globals().AppEngine);
    EXPECT_EQ(app->InitializedOK(), klvInitializationOK);
    EXPECT_EQ(globals().StartBookPath, "/models");
    // Twice, and on an object never started: nothing to release, no error, no event.
    EXPECT_NO_THROW(app->ShutDown());
    EXPECT_NO_THROW(Application::create()->ShutDown());
    EXPECT_TRUE(doneEvents.empty());
    EXPECT_TRUE(reports.empty());
    // Host events reach it no more.
    xl::WorkbookPtr b = host->Workbooks()->Add();
    app->setWorking(true);
    b->Close(false);
    EXPECT_FALSE(b->isOpen());
    // A new start-up starts it again.
    app->setExcelInstance(host);
    EXPECT_EQ(app->InitializedOK(), klvInitializationOK);
    EXPECT_TRUE(app->Settings());
}

TEST_F(StartUp, FlagAllDoneRaisesBeforeWorkingIsCleared)
{
    app->setWorking(true);
    app->FlagAllDone(false);
    app->FlagAllDone(true);
    EXPECT_EQ(doneEvents, (std::vector<bool>{false, true}));
    EXPECT_EQ(workingInHandler, (std::vector<bool>{true, false}));
    EXPECT_FALSE(app->Working());
}

TEST_F(StartUp, HelpOpensTheProgramsHelpAtItsContext)
{
    struct HelpHost : HostApplication {
        std::vector<std::pair<std::string, int32_t>> opened;
        int32_t WorkbooksCount() override { return 0; }
        void AddWorkbook() override {}
        void FollowHyperlink(int32_t, const std::string&) override {}
        void CloseWorkbook(int32_t, bool) override {}
        void Help(const std::optional<std::string>& file, int32_t context) override
        {
            opened.push_back({file.value_or(""), context});
        }
    };
    auto running = std::make_shared<HelpHost>();
    setRunningHost(running);
    app->Help();
    app->Help(0);
    app->Help(7);
    setRunningHost(nullptr);
    ASSERT_EQ(running->opened.size(), 3u);
    EXPECT_EQ(running->opened[0].second, 1);
    EXPECT_EQ(running->opened[1].second, 1);
    EXPECT_EQ(running->opened[2].second, 7);
    EXPECT_EQ(running->opened[2].first, globals().AppTexts->HelpFilePath());
}

TEST_F(StartUp, TheOptionsDialogsCloseRaisesItsOwnAllDone)
{
    // The dialog waits in an event loop of its own: it is closed from a timer.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (OptionsForm* f = OptionsForm::loadedInstance(); f && f->isVisible())
            f->ButtonCancel->click();
    });
    closer.start(5);
    app->ShowOptions();
    EXPECT_FALSE(app->Working());
    ASSERT_TRUE(waitFor([&] { return !doneEvents.empty(); }));
    EXPECT_EQ(doneEvents, (std::vector<bool>{true}));
    EXPECT_FALSE(app->Working());
}

TEST_F(StartUp, ThePathIsTheProgramsFolder)
{
    const std::string path = app->Path();
    EXPECT_FALSE(path.empty());
    EXPECT_NE(path.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
