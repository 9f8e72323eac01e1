#pragma once
// The spreadsheet windows as the client of the program's Application: it starts the
// Application on the windows' host, offers its commands where the options say (the
// program's menu on the menu bar, the Tools menu, the cell's context menu), runs each
// analysis on the host's selection (a cell or a chart series), keeps the analyses
// disabled from a request until its AllDone, and shuts the Application down when the
// windows quit. After the "end" answer of an error report it starts the program afresh
// (restart): the windows and their books stay as they are.

#include <automation/event.h>

#include <QObject>

#include <array>
#include <memory>

class QAction;

namespace xlview {
class WindowSet;
}

namespace kapp {

class Application;

class ProgramClient : public QObject {
    Q_OBJECT
public:
    enum class Command { DrillDown, InputsMap, InputsSheet, TraceError, Options, Help, About };
    static constexpr int kCommands = 7;

    // Starts the Application on the windows' host; when the start-up fails the windows
    // offer no commands and the reason goes to the windows' error report.
    explicit ProgramClient(xlview::WindowSet& windows, QObject* parent = nullptr);
    // Shuts the Application down (once).
    ~ProgramClient() override;

    const std::shared_ptr<Application>& application() const { return app_; }
    bool started() const;
    QAction* action(Command command) const { return actions_[std::size_t(command)]; }

    // Offers the commands where the options say now.
    void placeCommands();
    // Runs a command on the host's selection, as its menu entry does.
    void run(Command command);
    void shutDown();
    // Ends the open request, closes the map, releases the engine, the working copies and
    // the rest of the program's state, and starts the Application again on the same host.
    void restart();

private:
    void start();
    void startOrGiveUp();
    void allDone();
    void setAnalysesEnabled(bool enabled);
    // While the analyses are greyed, the shortcut of one pressed in a book's window says
    // why in that window's status bar.
    bool eventFilter(QObject* watched, QEvent* e) override;

    xlview::WindowSet& windows_;
    std::shared_ptr<Application> app_;
    std::array<QAction*, kCommands> actions_{};
    QAction* separator_ = nullptr;
    automation::ScopedConnection allDoneConnection_;
    bool shutDown_ = false;
};

}  // namespace kapp
