// Working-copy folders at start: those of processes that ended are removed, those of
// running processes kept; and a process's own folder is claimed while it has copies.

#include "app/automation/automation_test_support.h"
#include "app/automation/copy_folders.h"

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace kapp;
using namespace kapp::testing;

namespace fs = std::filesystem;

namespace {

class CopyFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp = fs::temp_directory_path() / ("kelvor-copyfolders-" + std::to_string(::getpid()));
        fs::create_directories(temp);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(temp, ec);
    }
    fs::path folder(const std::string& name, bool withCopy = true)
    {
        const fs::path f = temp / name;
        fs::create_directories(f);
        if (withCopy)
            std::ofstream(f / "klv1Model.xlsx") << "copy";
        return f;
    }
    static void age(const fs::path& f)
    {
        fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    }
    fs::path temp;
};

}  // namespace

TEST_F(CopyFolders, FoldersOfEndedProcessesGoThoseOfRunningOnesStay)
{
    // A process that claimed its folder and ended abnormally: its lock went with it.
    const fs::path ended = folder("copies-ended");
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto claim = CopyFolderClaim::claim(ended.string());
        ::_exit(claim ? 0 : 1);  // ends without releasing
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fs::exists(ended / CopyFolderLockName));

    const fs::path running = folder("copies-running");
    auto claim = CopyFolderClaim::claim(running.string());  // a live process's (this one's)
    ASSERT_TRUE(claim);
    const fs::path young = folder("copies-young");  // its process has not claimed it yet
    const fs::path old = folder("copies-old");      // never claimed, long ago
    age(old);
    const fs::path other = folder("someone-else");  // not a working-copy folder
    age(other);
    fs::create_directory_symlink(other, temp / "copies-link");

    EXPECT_EQ(removeStaleCopyFolders(temp.string()), 2);
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(running / "klv1Model.xlsx"));
    EXPECT_TRUE(fs::exists(young / "klv1Model.xlsx"));
    EXPECT_TRUE(fs::exists(other / "klv1Model.xlsx"));
    EXPECT_TRUE(fs::is_symlink(temp / "copies-link"));

    // Released, the running process's folder is free to go.
    claim->release();
    EXPECT_FALSE(fs::exists(running / CopyFolderLockName));
    age(running);
    EXPECT_EQ(removeStaleCopyFolders(temp.string()), 1);
    EXPECT_FALSE(fs::exists(running));
}

// The program's own working copies: its folder is claimed while copies are open, the
// claim goes with them, and a start removes what an abnormal end left.
TEST_F(StartedApp, WorkingCopyFolderIsClaimedAndLeftoversGoAtStart)
{
    const std::string tempDir = globals().AppTexts->TempDirectory();
    const fs::path leftover = fs::path(tempDir) / "copies-left0ver";
    fs::create_directories(leftover);
    std::ofstream(leftover / "klv1Model.xlsx") << "copy";
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::minutes(5));

    xl::WorkbookPtr model = host->Workbooks()->Add();
    model->SaveAs((home / "Model.xlsx").string());
    ASSERT_TRUE(app->MakeWorkingCopy(model, true));
    const std::string folder = app->WorkingCopyFolder();
    ASSERT_TRUE(fs::exists(fs::path(folder) / CopyFolderLockName));

    // Another start of the program meanwhile removes the leftovers, not this folder.
    auto second = Application::create();
    second->setExcelInstance(xl::Application::create());
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(folder));
    second->ShutDown();

    app->ShutDown();
    EXPECT_FALSE(fs::exists(folder));
}
