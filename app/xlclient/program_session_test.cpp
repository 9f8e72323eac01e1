// The program started as a person starts it, offscreen: help from its menu reaches the
// desktop through the host that the start-up registered (and nothing stays registered
// after the end), and files that cannot be opened are named to the person.

#include "app/xlclient/program_session.h"

#include "app/xlclient/client_test_support.h"

#include <shell/desktop.h>

#include "app/errortrap/exception_filter.h"
#include "app/errortrap/recovery.h"

#include <QFileInfo>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace kapp {
namespace {

using namespace kapp::testing;
using C = ProgramClient::Command;

class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        home = std::filesystem::temp_directory_path() / ("kelvor-session-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home);
        ::setenv("XDG_CACHE_HOME", home.c_str(), 1);
        // The options in memory, not the user's.
        Application::setContextFactories({[this] { return std::make_shared<Settings>(store); }, nullptr});
    }
    void TearDown() override
    {
        Application::setContextFactories({});
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    // The windows kept off the screen, their questions answered and their failures noted.
    std::function<void(xlview::WindowSet&)> quietly()
    {
        return [this](xlview::WindowSet& w) {
            w.setShowWindows(false);
            w.setSaveQuestion([](xlview::WorkbookWindow&) { return xlview::WindowSet::Answer::Discard; });
            w.setOpenFailureNotice([this](const QString& file, const QString& reason) {
                notices.push_back({file, reason});
            });
        };
    }

    std::filesystem::path home;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::vector<std::pair<QString, QString>> notices;
};

TEST_F(Session, HelpFromTheMenuHandsTheHelpFileToTheDesktopAtItsTopic)
{
    std::vector<std::string> handed;
    shell::ScopedDesktopHandler desktop([&](const std::string& target) {
        handed.push_back(target);
        return true;
    });
    ASSERT_FALSE(runningHost());
    {
        ProgramSession session({kExample}, quietly());
        ASSERT_TRUE(session.client().started());
        // The Help menu holds Help and About Kelvor.
        auto* w = session.windows().windows().front();
        auto* helpMenu = w->findChild<QMenu*>("helpMenu");
        ASSERT_TRUE(helpMenu);
        EXPECT_TRUE(helpMenu->menuAction()->isVisible());
        ASSERT_EQ(helpMenu->actions().size(), 2);
        EXPECT_EQ(helpMenu->actions()[0], session.client().action(C::Help));
        EXPECT_EQ(helpMenu->actions()[1]->text(), "&About Kelvor");

        helpMenu->actions()[0]->trigger();
        ASSERT_EQ(handed.size(), 1u);
        // The help file beside the program, at the topic of the program's help.
        const std::string file = globals().AppTexts->HelpFilePath();
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file))) << file;
        EXPECT_EQ(handed[0], shell::fileUrl(file) + "#context-1");
    }
    // The end takes the registration back: nothing is opened through a host that is gone.
    EXPECT_FALSE(runningHost());
}

TEST_F(Session, FilesThatCannotBeOpenedAreNamedAndAnEmptyBookOpensInstead)
{
    const std::string missing = (home / "missing.xlsx").string();
    const std::string damaged = (home / "damaged.xlsx").string();
    std::ofstream(damaged) << "PK\x03\x04 not really a workbook";
    QStringList reported;
    {
        ProgramSession session({QString::fromStdString(missing), QString::fromStdString(damaged)}, [&](auto& w) {
            quietly()(w);
            QObject::connect(&w, &xlview::WindowSet::errorReported, [&](const QString& m) { reported << m; });
        });
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_EQ(notices[0].first.toStdString(), missing);
        EXPECT_EQ(notices[1].first.toStdString(), damaged);
        for (const auto& [file, reason] : notices)
            EXPECT_FALSE(reason.isEmpty()) << file.toStdString();
        EXPECT_EQ(reported.size(), 2);  // the lines for stderr
        ASSERT_EQ(session.windows().windows().size(), 1u);
        EXPECT_EQ(session.windows().windows().front()->book()->Name(), "Book1");

        // File > Open of a missing file says so too.
        notices.clear();
        EXPECT_FALSE(session.windows().open(QString::fromStdString(missing)));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].first.toStdString(), missing);
    }
}

// A run that ended after a processor fault, outside any trapped code and with nothing to
// save: the next start says so in a window, with the error, though no book was recovered.
TEST_F(Session, TheStartAfterAFaultSaysThatKelvorEndedAfterIt)
{
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(STDERR_FILENO);  // the fault's own lines
        trk::setRecoveryHost(xl::Application::create());
        trk::trkHandleException();
        volatile int* volatile p = nullptr;
        *p = 1;
        ::_exit(99);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 1);

    // The message boxes shown, their texts taken and each answered.
    std::vector<std::string> shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            if (auto* text = box->findChild<QLabel*>("Text"))
                shown.push_back(text->text().toStdString());
            box->done(QDialog::Accepted);
        }
    });
    poll.start(2);
    {
        ProgramSession session({kExample}, quietly());
        ASSERT_TRUE(waitFor([&] { return !shown.empty(); }));
        EXPECT_EQ(shown[0], "Kelvor closed unexpectedly the last time it ran, after a fault in the program (a memory "
                            "access fault). No workbook was saved as a recovery copy.");
    }
    // Told once: the next start says nothing.
    {
        ProgramSession session({kExample}, quietly());
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.size(), 1u);
    }
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace kapp
