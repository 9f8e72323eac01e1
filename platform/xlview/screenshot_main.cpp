// xlview_screenshot FILE.xlsx OUT.png: opens the workbook in the spreadsheet window on
// the display at hand, selects a cell, draws a tracer arrow, and saves what the X
// server shows of the screen. Run by the window's test under a real X server.

#include "xlview/sheet_grid.h"
#include "xlview/window_set.h"
#include "xlview/workbook_window.h"

#include <xl/xl.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <iostream>

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: xlview_screenshot FILE.xlsx OUT.png\n";
        return 2;
    }
    auto host = xl::Application::create();
    host->setCaption("Kelvor Spreadsheet");
    xlview::WindowSet set(host);
    auto* window = set.open(QString::fromLocal8Bit(argv[1]));
    if (!window) {
        std::cerr << "cannot open " << argv[1] << "\n";
        return 1;
    }
    // Two arrows: from a range's outline on the sheet, and from another sheet.
    set.setArrowSource([](const xl::WorksheetPtr&) {
        return std::vector<xlview::TracerArrow>{{{2, 2, 3, 2}, false, 4, 3}, {{1, 1, 1, 1}, true, 3, 2}};
    });
    window->goTo("B3");
    window->resize(900, 560);
    window->move(20, 20);
    window->show();
    window->raise();
    QTimer::singleShot(1500, [&] {
        const QPixmap shot = window->screen()->grabWindow(0);
        qt.exit(shot.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1);
    });
    return qt.exec();
}
