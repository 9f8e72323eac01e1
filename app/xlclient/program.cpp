#include "app/xlclient/program.h"

#include "app/mapwindow/tree_form.h"
#include "app/xlclient/command_line_request.h"
#include "app/xlclient/program_session.h"

#include <QApplication>

#include <iostream>
#include <new>
#include <string>

namespace kapp {

namespace {
QString versionText()
{
    return QStringLiteral("kelvorapp %1.%2.%3")
        .arg(KELVORAPP_VERSION_MAJOR)
        .arg(KELVORAPP_VERSION_MINOR)
        .arg(KELVORAPP_VERSION_PATCH);
}

}  // namespace

namespace {
int runWindows(const CommandLine& commandLine)
{
    ProgramSession session(commandLine.files);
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
            return runCommandLineRequest(commandLine, std::cout, std::cerr, nullptr, RequestEnd::EndProcess);
        } catch (const std::bad_alloc&) {
            std::cerr << "kelvorapp: " << commandLine.file.toStdString()
                      << ": the workbook is too large for the memory available (out of memory)\n";
            return exitcode::Failed;
        }
    }
}

}  // namespace kapp
