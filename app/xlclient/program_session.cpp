#include "app/xlclient/program_session.h"

#include "app/automation/application.h"
#include "app/context/app_context.h"
#include "app/errortrap/recovery.h"
#include "app/xlclient/program_client.h"
#include "app/xlclient/recovery_offer.h"
#include "engine/errortrap/end_work.h"
#include "engine/errortrap/procedure.h"

#include "xlview/window_set.h"

#include <xl/application.h>
#include <xl/workbooks.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <iostream>

namespace kapp {

ProgramSession::ProgramSession(const QStringList& files, const std::function<void(xlview::WindowSet&)>& prepare)
    : host_(xl::Application::create())
{
    host_->setCaption("Kelvor Spreadsheet");
    // The host processes pending messages where the spreadsheet program would (opening,
    // saving and calculating books, raising its events, and every few thousand rows of a
    // long save or open), so that the windows keep painting and laying out through a long
    // working copy. Input waits until the host's work is done; at most every few
    // milliseconds, so that a host call made many times over costs next to nothing.
    host_->setMessageHook([] {
        // A fault signalled meanwhile is raised here, between two rows of a long read.
        trk::takePendingFault();
        static QElapsedTimer since;
        if (since.isValid() && since.elapsed() < 10)
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        since.start();
    });
    // This host is the spreadsheet running on the desktop: the program's help goes through it.
    setRunningHost(std::make_shared<XlHostApplication>(host_));
    windows_ = std::make_unique<xlview::WindowSet>(host_);
    QObject::connect(windows_.get(), &xlview::WindowSet::errorReported,
                     [](const QString& message) { std::cerr << "kelvorapp: " << message.toStdString() << "\n"; });
    if (prepare)
        prepare(*windows_);
    for (const QString& file : files)
        windows_->open(file);
    if (host_->Workbooks()->Count() == 0)
        host_->Workbooks()->Add();  // an empty book to start from, as a spreadsheet opens
    windows_->syncFromHost();
    // A processor fault ends the process after saving the changed books of this host
    // (the working copies left out); the next start says so and offers them.
    trk::setRecoveryHost(host_, &Application::isWorkingCopy);
    trk::setProcessEnd(trk::endUntrustedProcess);
    // The program's Application, with its commands on the windows' menus.
    client_ = std::make_unique<ProgramClient>(*windows_);
    xlview::WindowSet* windows = windows_.get();
    QTimer::singleShot(0, windows, [windows] {
        tellLastEnding(*windows, trk::takeFaultEnding(), trk::takeRecoveredBooks());
    });
    QObject::connect(windows, &xlview::WindowSet::windowClosed, [windows] {
        if (windows->windows().empty())
            windows->quit();
    });
}

ProgramSession::~ProgramSession()
{
    client_.reset();
    trk::setRecoveryHost(nullptr);
    if (auto running = runningHost(); running && running->application() == host_)
        setRunningHost(nullptr);
    windows_.reset();
}

}  // namespace kapp
