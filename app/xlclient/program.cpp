#include "app/xlclient/program.h"

#include "app/mapwindow/tree_form.h"
#include "app/xlclient/command_line_request.h"

#include "xlview/window_set.h"
#include "xlview/workbook_window.h"

#include "app/xlclient/program_client.h"

#include <xl/application.h>
#include <xl/workbooks.h>

#include <QApplication>
#include <QStatusBar>

#include <iostream>
#include <new>

namespace kapp {

namespace {
QString versionText()
{
    return QStringLiteral("kelvorapp %1.%2.%3")
        .arg(KELVORAPP_VERSION_MAJOR)
        .arg(KELVORAPP_VERSION_MINOR)
        .arg(KELVORAPP_VERSION_PATCH);
}

int runWindows(const CommandLine& commandLine)
{
    auto host = xl::Application::create();
    host->setCaption("Kelvor Spreadsheet");
    xlview::WindowSet windows(host);
    QObject::connect(&windows, &xlview::WindowSet::errorReported,
                     [](const QString& message) { std::cerr << "kelvorapp: " << message.toStdString() << "\n"; });
    for (const QString& file : commandLine.files)
        windows.open(file);
    if (host->Workbooks()->Count() == 0)
        host->Workbooks()->Add();  // an empty book to start from, as a spreadsheet opens
    windows.syncFromHost();
    // The program's Application, with its commands on the windows' menus.
    ProgramClient program(windows);
    QObject::connect(&windows, &xlview::WindowSet::windowClosed, [&windows] {
        if (windows.windows().empty())
            windows.quit();
    });
    return QApplication::exec();
}
}  // namespace

int runProgram(const CommandLine& commandLine)
{
    TreeForm::connectToProgram();
    if (!commandLine.error.isEmpty()) {
        std::cerr << "kelvorapp: " << commandLine.error.toStdString() << "\n\n" << usageText().toStdString();
        return exitcode::BadArguments;
    }
    switch (commandLine.mode) {
    case CommandLine::Mode::Help:
        std::cout << usageText().toStdString();
        return exitcode::Ok;
    case CommandLine::Mode::Version:
        std::cout << versionText().toStdString() << "\n";
        return exitcode::Ok;
    case CommandLine::Mode::Windows:
        return runWindows(commandLine);
    default:
        try {
            return runCommandLineRequest(commandLine, std::cout, std::cerr);
        } catch (const std::bad_alloc&) {
            std::cerr << "kelvorapp: " << commandLine.file.toStdString()
                      << ": the workbook is too large for the memory available (out of memory)\n";
            return exitcode::Failed;
        }
    }
}

}  // namespace kapp
