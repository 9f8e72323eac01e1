#pragma once
// The program's windows as a person starts them: a spreadsheet host of their own, made
// the running one on the desktop (help opens through it), the files given opened in
// windows (a file that cannot be opened is named in a message box and on stderr; an
// empty book when none opens), and the program's Application started on them. The end
// shuts the program down and takes the host's registration back.

#include <xl/fwd.h>

#include <QStringList>

#include <functional>
#include <memory>

namespace xlview {
class WindowSet;
}

namespace kapp {

class ProgramClient;

class ProgramSession {
public:
    // `prepare` runs on the windows before any file opens (tests answer the windows'
    // questions there).
    explicit ProgramSession(const QStringList& files, const std::function<void(xlview::WindowSet&)>& prepare = {});
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    xlview::WindowSet& windows() { return *windows_; }
    ProgramClient& client() { return *client_; }

private:
    xl::ApplicationPtr host_;
    std::unique_ptr<xlview::WindowSet> windows_;
    std::unique_ptr<ProgramClient> client_;
};

}  // namespace kapp
