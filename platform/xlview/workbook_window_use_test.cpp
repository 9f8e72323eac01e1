// The spreadsheet window as an auditor uses it: going to names and cells through the name
// box (on a hidden sheet too), what the name box and formula bar show once a chart
// series is picked, and its context menu, sheet names with an ampersand on the tabs, and a
// formula with a typing error kept for correcting, its status text gone once mended.

#include "xlview/chart_list.h"
#include "xlview/sheet_grid.h"
#include "xlview/window_set.h"
#include "xlview/workbook_window.h"

#include <qtforms/layout_check.h>

#include <xl/xl.h>

#include <automation/variant.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace xlview {
namespace {

// A book with a block of data, a defined name on another sheet, a hidden sheet and a
// sheet whose name holds an ampersand.
struct Book : ::testing::Test {
    xl::ApplicationPtr app;
    std::unique_ptr<WindowSet> set;
    xl::WorkbookPtr book;
    xl::WorksheetPtr data, regions, dates;
    WorkbookWindow* window = nullptr;
    QStringList errors;
    std::vector<QString> asked;
    bool answer = false;

    void SetUp() override
    {
        trk::test::ensureApplication();
        app = xl::Application::create();
        set = std::make_unique<WindowSet>(app);
        set->setYesNoQuestion([this](QWidget&, const QString& question) {
            asked.push_back(question);
            return answer;
        });
        QObject::connect(set.get(), &WindowSet::errorReported, [this](const QString& m) { errors << m; });
        book = app->Workbooks()->Add();
        data = book->Worksheets()->worksheet(1);
        data->setName("Data");
        regions = std::dynamic_pointer_cast<xl::Worksheet>(book->Worksheets()->Add());
        regions->setName("Regions");
        dates = std::dynamic_pointer_cast<xl::Worksheet>(book->Worksheets()->Add());
        dates->setName("DATE & TIME");
        for (int32_t r = 1; r <= 3; ++r)
            data->Cells(r, 2)->setValue(automation::Variant(double(r)));
        regions->Range("B2")->setValue(automation::Variant(std::string("North")));
        dates->Range("C4")->setValue(automation::Variant(4.0));
        book->Names()->Add("Rate", "='DATE & TIME'!$C$4");
        regions->setVisible(false);
        data->Activate();
        set->syncFromHost();
        window = set->windowOf(book);
        ASSERT_NE(window, nullptr);
        window->goTo("Data!A1");
    }
    void TearDown() override
    {
        book->setSaved(true);
        set.reset();
    }
    std::string selected() const
    {
        auto range = std::dynamic_pointer_cast<xl::Range>(app->Selection());
        return range ? range->Worksheet()->Name() + "!" + range->Address(false, false) : std::string("(not a range)");
    }
};

TEST_F(Book, ANamePickedFromTheNameBoxListIsGoneToAtOnce)
{
    QComboBox& box = window->nameBox();
    const int rate = box.findText("Rate");
    ASSERT_GE(rate, 0);
    window->show();
    box.showPopup();
    QAbstractItemView* list = box.view();
    list->setCurrentIndex(list->model()->index(rate, 0));
    QTest::keyClick(list->viewport(), Qt::Key_Return);
    EXPECT_EQ(selected(), "DATE & TIME!C4");
    EXPECT_EQ(box.currentText(), "C4");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Book, AfterEnterTheNameBoxShowsTheActiveCellNotWhatWasTyped)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QLineEdit* line = window->nameBox().lineEdit();
    const char* cases[][2] = {{"rate", "C4"}, {"Data!b2:b3", "B2"}, {"'DATE & TIME'!D9", "D9"}};
    for (const auto& [typed, shown] : cases) {
        SCOPED_TRACE(typed);
        line->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_EQ(window->nameBox().currentText(), shown);
        EXPECT_EQ(QApplication::focusWidget(), &window->grid());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Book, GoingToACellOnAHiddenSheetOffersToShowTheSheet)
{
    struct Case {
        const char* typed;
        bool answer;
        const char* selected;  // nullptr: the selection stays
    };
    const Case cases[] = {{"Regions!B2", false, nullptr}, {"'regions'!B2", true, "Regions!B2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        regions->setVisible(false);
        QCoreApplication::processEvents();
        asked.clear();
        errors.clear();
        answer = c.answer;
        const std::string before = selected();
        EXPECT_EQ(window->goTo(c.typed), c.selected != nullptr);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].contains("'Regions' is hidden")) << asked[0].toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(selected(), c.selected ? c.selected : before);
        EXPECT_EQ(regions->Visible() == int32_t(xl::xlSheetVisible), c.answer);
        EXPECT_EQ(window->tabs().isTabVisible(regions->Index() - 1), c.answer);
    }
    // A sheet hidden beyond the person's reach is named, not offered.
    regions->setVisible(int32_t(xl::xlSheetVeryHidden));
    asked.clear();
    errors.clear();
    EXPECT_FALSE(window->goTo("Regions!B2"));
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("'Regions' is hidden")) << errors[0].toStdString();
}

TEST_F(Book, ASheetNameWithAnAmpersandShowsItOnItsTab)
{
    window->show();
    const int tab = dates->Index() - 1;
    // A tab draws "&&" as one ampersand; a lone "&" would underline the next letter.
    EXPECT_EQ(window->tabs().tabText(tab), "DATE && TIME");
    window->tabs().setCurrentIndex(tab);
    EXPECT_EQ(std::dynamic_pointer_cast<xl::Sheet>(book->ActiveSheet()), std::dynamic_pointer_cast<xl::Sheet>(dates));
}

TEST_F(Book, AFormulaWithATypingErrorStaysInTheCellForCorrecting)
{
    SheetGrid& grid = window->grid();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    grid.setFocus();
    grid.setCurrentIndex(grid.sheetModel().index(4, 1));  // B5
    QTest::keyClicks(&grid, "=");
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "SUM(B1:B3");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits Enter once the editor has seen it
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(data->Range("B5")->Value2().isEmpty());
    // Still editing B5, with the text as typed.
    ASSERT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->text(), "=SUM(B1:B3");
    EXPECT_EQ(grid.currentIndex(), grid.sheetModel().index(4, 1));
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, ")");
    EXPECT_EQ(window->statusBar()->currentMessage(), errors[0]);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->statusBar()->currentMessage(), "");  // the fault is mended
    EXPECT_EQ(data->Range("B5")->Formula().toString(), "=SUM(B1:B3)");
    EXPECT_EQ(data->Range("B5")->Value2().toDouble(), 6.0);
    EXPECT_EQ(grid.currentIndex(), grid.sheetModel().index(5, 1));  // moved on to B6
    EXPECT_EQ(QApplication::focusWidget(), &grid);

    // In the formula bar the text stays too.
    window->formulaBar().setFocus();
    window->formulaBar().setText("=B1*(2");
    QTest::keyClick(&window->formulaBar(), Qt::Key_Return);
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(window->formulaBar().text(), "=B1*(2");
    EXPECT_EQ(QApplication::focusWidget(), &window->formulaBar());
}

// The model with its chart, in a window.
struct PickedSeries : ::testing::Test {
    xl::ApplicationPtr app;
    std::unique_ptr<WindowSet> set;
    void SetUp() override
    {
        trk::test::ensureApplication();
        app = xl::Application::create();
        set = std::make_unique<WindowSet>(app);
    }
    WorkbookWindow* openModel()
    {
        return set->open(QString::fromStdString(std::string(KELVOR_CORPUS_DIR) + "/calc-made/model.xlsx"));
    }
};

TEST_F(PickedSeries, TheNameBoxAndFormulaBarShowTheSeriesNotTheCellBefore)
{
    auto* w = openModel();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->goTo("Inputs!B2"));
    ASSERT_EQ(w->nameBox().currentText(), "B2");
    auto& charts = w->charts();
    ASSERT_GT(charts.topLevelItemCount(), 0);
    ASSERT_GT(charts.topLevelItem(0)->childCount(), 0);
    charts.setCurrentItem(charts.topLevelItem(0)->child(0));
    auto series = std::dynamic_pointer_cast<xl::Series>(app->Selection());
    ASSERT_TRUE(series);
    EXPECT_EQ(w->formulaBar().text(), QString::fromStdString(series->Formula()));
    EXPECT_EQ(w->nameBox().currentText(), QString::fromStdString(series->Name()));
    // The series formula is not written into a cell from the bar.
    EXPECT_TRUE(w->formulaBar().isReadOnly());
    // The chart's sheet is shown now, with the cell it had selected.
    auto& grid = w->grid();
    const auto shown = grid.sheetModel().sheet();
    ASSERT_TRUE(shown);
    const auto before = shown->Range("B2")->Formula();
    QTest::keyClick(&w->formulaBar(), Qt::Key_Return);
    EXPECT_EQ(shown->Range("B2")->Formula(), before);
    // A cell selected again is shown as a cell.
    grid.selectionModel()->setCurrentIndex(grid.sheetModel().index(1, 1), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(std::dynamic_pointer_cast<xl::Range>(app->Selection()));
    EXPECT_EQ(w->nameBox().currentText(), "B2");
    EXPECT_FALSE(w->formulaBar().isReadOnly());
    EXPECT_EQ(w->formulaBar().text(), QString::fromStdString(before.toString()));
    EXPECT_EQ(w->statusBar()->currentMessage(), "");  // no longer "Selected series ..."
    EXPECT_EQ(charts.currentItem(), nullptr);          // a click on the series picks it again
    w->book()->setSaved(true);
}

// A right click on a series picks it and offers the requests a cell's context menu offers;
// the chart's own row offers none.
TEST_F(PickedSeries, ARightClickOffersTheCellsContextActionsOnTheSeries)
{
    auto* w = openModel();
    ASSERT_NE(w, nullptr);
    QAction drill("Drill down"), inputs("Find inputs");
    set->setProgramCommands({"Kelvor", {}, {}, {&drill, &inputs}, {}});
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_TRUE(w->goTo("Inputs!B2"));
    ASSERT_EQ(QApplication::focusWidget(), &w->grid());
    auto& charts = w->charts();
    ASSERT_GT(charts.topLevelItemCount(), 0);
    QTreeWidgetItem* chart = charts.topLevelItem(0);
    ASSERT_GT(chart->childCount(), 0);
    QList<QAction*> offered;
    auto rightClick = [&](QTreeWidgetItem* item) {
        offered.clear();
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                offered = menu->actions();
                menu->close();
            }
        });
        const QPoint at = charts.visualItemRect(item).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, charts.viewport()->mapToGlobal(at));
        QApplication::sendEvent(charts.viewport(), &event);
    };
    rightClick(chart);
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_TRUE(std::dynamic_pointer_cast<xl::Range>(app->Selection()));
    rightClick(chart->child(0));
    EXPECT_EQ(offered, (QList<QAction*>{&drill, &inputs}));
    const auto series = std::dynamic_pointer_cast<xl::Series>(app->Selection());
    ASSERT_TRUE(series);
    EXPECT_EQ(w->nameBox().currentText(), QString::fromStdString(series->Name()));
    w->book()->setSaved(true);
}

// At a large font the Formula column is as wide as the series formula, not cut to its
// start, and the pane shows as much of it as it may.
TEST_F(PickedSeries, TheFormulaColumnIsWideEnoughForTheFormulaAtALargeFont)
{
    trk::test::atFontSizes({16}, [&](int) {
        auto* w = openModel();
        ASSERT_NE(w, nullptr);
        w->show();
        QCoreApplication::processEvents();
        auto& charts = w->charts();
        ASSERT_GT(charts.topLevelItemCount(), 0);
        QTreeWidgetItem* series = charts.topLevelItem(0)->child(0);
        ASSERT_TRUE(series);
        const int needed = QFontMetrics(charts.font()).horizontalAdvance(series->text(1));
        EXPECT_GE(charts.columnWidth(1), needed);
        // The pane opens wide enough to show it, up to two fifths of the window (a few
        // pixels go to the pane's own frame).
        EXPECT_GE(charts.width(), std::min(charts.widthNeeded(), w->width() * 2 / 5) - 12);
        w->book()->setSaved(true);
    });
}

}  // namespace
}  // namespace xlview
