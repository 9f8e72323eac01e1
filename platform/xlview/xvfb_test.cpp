// The spreadsheet window under a real X server: Xvfb is started on a free display and
// the window is shown there and photographed (the picture is kept in the build folder,
// screenshots/workbook_window.png). Skipped where no X server can be started.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(WorkbookWindowOnX, IsShownAndPhotographed)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "no Xvfb here";
    QProcess server;
    QString display;
    for (int n = 90 + int(QCoreApplication::applicationPid() % 100); n < 400 && display.isEmpty(); n += 7) {
        if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
            continue;
        server.start(xvfb, {QString(":%1").arg(n), "-screen", "0", "1024x640x24", "-nolisten", "tcp"});
        if (!server.waitForStarted(5000))
            break;
        for (int i = 0; i < 50 && !QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)); ++i)
            QThread::msleep(100);
        if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
            display = QString(":%1").arg(n);
        else
            server.kill(), server.waitForFinished();
    }
    if (display.isEmpty())
        GTEST_SKIP() << "no X server could be started";

    const QString out = QDir(SCREENSHOT_DIR).filePath("workbook_window.png");
    QDir().mkpath(SCREENSHOT_DIR);
    QFile::remove(out);
    QProcess shot;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    shot.setProcessEnvironment(env);
    shot.start(SCREENSHOT_HELPER, {QString(KELVOR_SOURCE_DIR) + "/examples/sales.xlsx", out});
    const bool finished = shot.waitForFinished(60000);
    server.terminate();
    server.waitForFinished(5000);
    ASSERT_TRUE(finished);
    ASSERT_EQ(shot.exitCode(), 0) << shot.readAllStandardError().toStdString();
    QImage image(out);
    ASSERT_FALSE(image.isNull());
    // The window was drawn: the picture is not one flat colour.
    const QRgb corner = image.pixel(40, 60);
    int differing = 0;
    for (int y = 40; y < image.height() - 40; y += 17)
        for (int x = 40; x < image.width() - 40; x += 13)
            differing += image.pixel(x, y) != corner;
    EXPECT_GT(differing, 50);
}

}  // namespace
