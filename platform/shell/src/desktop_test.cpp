#include "shell/desktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <cerrno>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Whether the file is there, or appears in its folder within the bound (the folder's
// watch tells of each new entry).
bool fileAppears(const std::filesystem::path& file, std::chrono::seconds bound)
{
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0)
        return false;
    ::inotify_add_watch(watch, file.parent_path().c_str(), IN_CREATE | IN_MOVED_TO);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!std::filesystem::exists(file)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{watch, POLLIN, 0};
        if (left.count() <= 0 || (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR))
            break;
        if (p.revents & POLLIN) {
            char events[4096];
            [[maybe_unused]] const auto n = ::read(watch, events, sizeof events);
        }
    }
    ::close(watch);
    return std::filesystem::exists(file);
}

}  // namespace

TEST(Desktop, HandOffsReachTheHandlerOnlyWithCheckedTargets)
{
    std::vector<std::string> opened;
    shell::ScopedDesktopHandler recorder([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });

    EXPECT_TRUE(shell::openUrl("https://example.com/a?b=1&c=2"));
    EXPECT_FALSE(shell::openUrl("--help"));          // would be an option of the opener
    EXPECT_FALSE(shell::openUrl("/etc/passwd"));
    EXPECT_TRUE(shell::openMailLink("MAILTO:a@example.com?Subject=Error"));
    EXPECT_FALSE(shell::openMailLink("https://example.com"));
    EXPECT_TRUE(shell::openHelpFile("/opt/kelvor/kelvor.html"));
    EXPECT_TRUE(shell::openHelpFile("-rf"));          // relative: made absolute
    EXPECT_FALSE(shell::openHelpFile(""));
    EXPECT_TRUE(shell::openHelpFile("/opt/kelvor/my help#1.html", "context-12"));
    EXPECT_FALSE(shell::openHelpFile("", "context-12"));

    ASSERT_EQ(opened.size(), 5u);
    // The anchor goes in a file URL, so the path's own "#" and blanks are escaped.
    EXPECT_EQ(opened[4], "file:///opt/kelvor/my%20help%231.html#context-12");
    EXPECT_EQ(opened[0], "https://example.com/a?b=1&c=2");
    EXPECT_EQ(opened[1], "MAILTO:a@example.com?Subject=Error");
    EXPECT_EQ(opened[2], "/opt/kelvor/kelvor.html");
    EXPECT_EQ(opened[3].front(), '/');
    EXPECT_EQ(opened[3].substr(opened[3].size() - 4), "/-rf");
}

TEST(Desktop, StartsProgramsWithAnArgumentVector)
{
    // The argument is passed as one word: shell syntax in it means nothing.
    EXPECT_TRUE(shell::startDetached("true", {"true", "; exit 1 | $(false)"}));
    EXPECT_FALSE(shell::startDetached("kelvor-no-such-program", {"kelvor-no-such-program"}));
}

TEST(Desktop, AnOpenerThatFindsNoProgramIsToldToTheListener)
{
    // An opener of our own on the path in place of the desktop's: it fails for one target.
    char folder[] = "/tmp/kelvor-opener-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string opener = std::string(folder) + "/xdg-open";
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\ncase \"$1\" in *fails*) echo 'no method available' >&2; exit 3;; esac\n"
                  ": > \"$(dirname \"$0\")/opened\"\nexit 0\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (std::string(folder) + ":" + savedPath).c_str(), 1);

    std::mutex m;
    std::condition_variable told;
    std::vector<std::string> failed;
    shell::setHandOffFailed([&](const std::string& target) {
        std::lock_guard lock(m);
        failed.push_back(target);
        told.notify_all();
    });
    EXPECT_TRUE(shell::openHelpFile("/opt/kelvor/works.html", "context-1"));
    EXPECT_TRUE(shell::openHelpFile("/opt/kelvor/fails.html", "context-14"));
    {
        std::unique_lock lock(m);
        EXPECT_TRUE(told.wait_for(lock, std::chrono::seconds(30), [&] { return !failed.empty(); }));
    }
    // The one that works is never told; a program's own exit status reaches its caller.
    int status = -2;
    EXPECT_TRUE(shell::startDetached("sh", {"sh", "-c", "exit 5"}, [&](int s) {
        std::lock_guard lock(m);
        status = s;
        told.notify_all();
    }));
    {
        std::unique_lock lock(m);
        EXPECT_TRUE(told.wait_for(lock, std::chrono::seconds(30), [&] { return status != -2; }));
        EXPECT_EQ(status, 5);
        EXPECT_EQ(failed, std::vector<std::string>{"file:///opt/kelvor/fails.html#context-14"});
    }
    shell::setHandOffFailed({});
    ::setenv("PATH", savedPath.c_str(), 1);
    // The folder goes once the opener that works has read its script.
    EXPECT_TRUE(fileAppears(std::filesystem::path(folder) / "opened", std::chrono::seconds(30)));
    std::filesystem::remove_all(folder);
}
