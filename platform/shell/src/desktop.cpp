#include "shell/desktop.h"

#include "shell/paths.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace shell {

namespace {

std::mutex handlerMutex;
DesktopHandler& currentHandler()
{
    static DesktopHandler handler;
    return handler;
}
HandOffFailed& failureListener()
{
    static HandOffFailed listener;
    return listener;
}

bool openThroughDesktop(const std::string& target)
{
    DesktopHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = currentHandler();
    }
    if (handler)
        return handler(target);
    // The opener says on its standard error only that it found no program for the
    // target: its exit status is passed on to whoever listens.
    return startDetached("xdg-open", {"xdg-open", target}, [target](int status) {
        if (status == 0)
            return;
        HandOffFailed listener;
        {
            std::lock_guard lock(handlerMutex);
            listener = failureListener();
        }
        if (listener)
            listener(target);
    });
}

bool startsWithNoCase(const std::string& text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                   std::function<void(int status)> ended)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The opener hands the target on and ends quickly; reap it so it leaves no zombie.
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        pid_t reaped = 0;
        while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (ended)
            ended(reaped == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }).detach();
    return true;
}

HandOffFailed setHandOffFailed(HandOffFailed listener)
{
    std::lock_guard lock(handlerMutex);
    HandOffFailed previous = std::move(failureListener());
    failureListener() = std::move(listener);
    return previous;
}

DesktopHandler setDesktopHandler(DesktopHandler handler)
{
    std::lock_guard lock(handlerMutex);
    DesktopHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

bool openUrl(const std::string& url)
{
    // A URL begins with its scheme, so it can never be taken for an option of the opener.
    return isUrl(url) && openThroughDesktop(url);
}

bool openMailLink(const std::string& link)
{
    return startsWithNoCase(link, "mailto:") && openThroughDesktop(link);
}

bool openHelpFile(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    // An absolute path begins with "/", never with "-".
    std::string absolute = std::filesystem::absolute(path, ec).string();
    return !ec && openThroughDesktop(absolute);
}

std::string fileUrl(const std::string& absolutePath)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : absolutePath) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

bool openHelpFile(const std::string& path, const std::string& anchor)
{
    if (anchor.empty())
        return openHelpFile(path);
    if (path.empty())
        return false;
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(path, ec).string();
    return !ec && openUrl(fileUrl(absolute) + "#" + anchor);
}

}  // namespace shell
