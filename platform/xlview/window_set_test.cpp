// Where the windows of new books open, and what they show first: every frame inside the
// screen's free area, the
// first one centred on the screen, each later one cascaded from the window in use. The
// offscreen screen is smaller than a window's designed size, as a small screen or a large
// font makes it.

#include "xlview/sheet_grid.h"
#include "xlview/window_set.h"
#include "xlview/workbook_window.h"

#include <qtforms/layout_check.h>
#include <qtforms/screen_frame.h>

#include <xl/xl.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace xlview {
namespace {

TEST(NewWindows, OpenWithTheirFrameInsideTheScreensFreeAreaCascadedFromTheWindowInUse)
{
    trk::test::ensureApplication();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    auto app = xl::Application::create();
    WindowSet set(app);
    auto opened = [&] {
        auto book = app->Workbooks()->Add();
        set.syncFromHost();
        WorkbookWindow* w = set.windowOf(book);
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(w && w->isVisible());
        return w;
    };

    // The first: centred, and no larger than the screen (its designed size is larger than
    // the offscreen screen's).
    WorkbookWindow* first = opened();
    ASSERT_TRUE(first);
    // After the check once the window manager has framed it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(first->frameGeometry()); }));
    EXPECT_LE(std::abs(first->frameGeometry().center().x() - area.center().x()), 1);

    struct Case {
        const char* what;
        QRect from;  // the frame of the window in use
        bool stepped;  // the new one's frame a step below it (as wide as the screen, it cannot go right)
    };
    const Case cases[] = {
        {"room below and right", QRect(area.topLeft(), area.size() / 2), true},
        {"in the bottom right corner", QRect(area.center(), area.size() / 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        trk::setFrameGeometry(*first, c.from, nullptr);
        first->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(first));
        WorkbookWindow* next = opened();
        ASSERT_TRUE(next);
        EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(next->frameGeometry()); }));
        const QRect frame = next->frameGeometry();
        if (c.stepped)
            EXPECT_GT(frame.top(), first->frameGeometry().top());
        next->book()->Close(false);
        set.syncFromHost();
    }
}

TEST(NewWindows, ShowTheSelectedCellWithoutScrollingItIntoTheGridsCorner)
{
    trk::test::ensureApplication();
    auto app = xl::Application::create();
    WindowSet set(app);
    auto book = app->Workbooks()->Add();
    book->Worksheets()->worksheet(1)->Range("B2")->Select();
    set.syncFromHost();
    WorkbookWindow* w = set.windowOf(book);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QCoreApplication::processEvents();
    SheetGrid& grid = w->grid();
    EXPECT_EQ(grid.currentIndex(), grid.sheetModel().index(1, 1));
    // Row 1 and column A stay in sight.
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
}

TEST(SaveQuestion, EachAnswerHasAnAccessKey)
{
    trk::test::ensureApplication();
    auto app = xl::Application::create();
    WindowSet set(app);
    auto book = app->Workbooks()->Add();
    set.syncFromHost();
    WorkbookWindow* w = set.windowOf(book);
    ASSERT_NE(w, nullptr);
    const struct {
        Qt::Key key;
        WindowSet::Answer answer;
    } cases[] = {
        {Qt::Key_S, WindowSet::Answer::Save},
        {Qt::Key_D, WindowSet::Answer::Discard},
        {Qt::Key_C, WindowSet::Answer::Cancel},
    };
    for (const auto& c : cases) {
        QStringList captions;
        bool asked = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = true;
            for (QAbstractButton* b : box->buttons())
                captions << b->text();
            box->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(box));
            QTest::keyClick(box, c.key, Qt::AltModifier);
            // An access key presses its button as a click shown on screen, a moment later.
            QTest::qWaitFor([&] { return !box->isVisible(); });
            if (box->isVisible())
                box->done(-1);  // never left open: the answer shows the fault
        });
        EXPECT_EQ(set.askToSave(*w), c.answer) << captions.join(", ").toStdString();
        EXPECT_TRUE(asked);
        captions.sort();
        EXPECT_EQ(captions, QStringList({"&Cancel", "&Discard", "&Save"}));
    }
}

}  // namespace
}  // namespace xlview
