#pragma once
// Hands-offs to the desktop: a web address, a mail link or a help file is opened by the
// user's preferred program through xdg-open. The program is started directly with an
// argument vector, never through a shell, so no text of the target can become a command.

#include <functional>
#include <string>
#include <vector>

namespace shell {

// Opens a URL (isUrl must hold). False when it is not a URL or the opener could not be started.
bool openUrl(const std::string& url);
// Opens a "mailto:" link in the user's mail program.
bool openMailLink(const std::string& link);
// Opens a help file (a local path; a relative one is taken from the working directory).
bool openHelpFile(const std::string& path);
// Opens a help file at an anchor inside it ("context-12"), as the URL
// file://<absolute path>#<anchor>; an empty anchor opens the file itself.
bool openHelpFile(const std::string& path, const std::string& anchor);
// The file URL of an absolute path, its bytes outside the unreserved set and "/" percent-encoded.
std::string fileUrl(const std::string& absolutePath);

// What the three hand-offs above call with the checked target. The default starts
// xdg-open; tests install one that records instead. Returns the handler it replaces;
// an empty handler restores the default.
using DesktopHandler = std::function<bool(const std::string& target)>;
DesktopHandler setDesktopHandler(DesktopHandler handler);

// Installs a handler for the life of a scope, then puts the previous one back.
class ScopedDesktopHandler {
public:
    explicit ScopedDesktopHandler(DesktopHandler handler) : previous_(setDesktopHandler(std::move(handler))) {}
    ~ScopedDesktopHandler() { setDesktopHandler(std::move(previous_)); }
    ScopedDesktopHandler(const ScopedDesktopHandler&) = delete;
    ScopedDesktopHandler& operator=(const ScopedDesktopHandler&) = delete;

private:
    DesktopHandler previous_;
};

// Told when the default opener started but could not open its target (it found no
// program for it, say), with that target; called on a thread of its own, some time after
// the hand-off returned true. Returns the listener it replaces; empty tells nobody.
using HandOffFailed = std::function<void(const std::string& target)>;
HandOffFailed setHandOffFailed(HandOffFailed listener);

// Starts a program found on PATH with the given arguments (argv[0] is the program's name)
// and does not wait for it; the child is reaped in the background, and `ended` (when
// given) is then called on the reaping thread with its exit status (-1: it did not exit
// normally). False when it could not start.
bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                   std::function<void(int status)> ended = {});

}  // namespace shell
