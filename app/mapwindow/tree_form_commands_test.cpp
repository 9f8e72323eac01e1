// The toolbar's commands, the printer drop-down, the node commands and label edits.

#include "app/mapwindow/map_test_support.h"

#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>

namespace kapp::testing {
namespace {

class CommandsTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        formula("A1", "=B1+C1");
        formula("B1", "=D1");
        value("C1", 2);
        value("D1", 3);
    }
};

TEST_F(CommandsTest, CommandsThatNeedASelectedNodeDoNothingWithoutOne)
{
    TreeForm& f = drawn("A1");
    probe(f).TreeView1()->setSelectedNode(nullptr);
    ModalCatcher boxes;
    const auto before = outline();
    for (const char* key : {"GoHere", "ChangeName", "OnlyCurrentPath", "NoSuchButton", "goHere"})
        f.Toolbar1_ButtonClick(key);
    f.MenuShowThisItem_Click();
    f.MenuShowKeensiftOnly_Click();
    f.MenuWarnInvalidData_Click();
    EXPECT_EQ(outline(), before);
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_FALSE(f.TemporarilyHidden());
    EXPECT_TRUE(reports.empty());
}

TEST_F(CommandsTest, GoHomeSelectsTheRootAndChangesNoHighlight)
{
    TreeForm& f = drawn("A1");
    select("R3");
    part("R3")->setHighlighted(true);
    f.Toolbar1_ButtonClick("GoHome");
    EXPECT_EQ(probe(f).TreeView1()->SelectedNode(), node("Root"));
    EXPECT_TRUE(part("R3")->Highlighted());
    EXPECT_EQ(probe(f).panel("PanelFormula")->text(), "=B1+C1 ");
}

TEST_F(CommandsTest, ChangeNameOnAHeadingShowsMessage27AndOpensNothing)
{
    engine->dd->setStartUnderlyingObject(cell("A1"));
    engine->dd->FindInputs();
    TreeForm& f = map();
    f.add_inputs(engine->dd->StartModelPart(), engine->dd->InputCells());
    select("hdGeneral");
    ModalCatcher boxes;
    f.Toolbar1_ButtonClick("ChangeName");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "You cannot go there.");
    EXPECT_FALSE(f.TemporarilyHidden());
    EXPECT_FALSE(f.isMinimized());
}

TEST_F(CommandsTest, ChangeNameMinimisesTheMapWhileTheDialogIsOpen)
{
    TreeForm& f = drawn("A1");
    select("R2");
    f.Toolbar1_ButtonClick("ChangeName");
    EXPECT_TRUE(f.TemporarilyHidden());
    EXPECT_TRUE(f.windowState() & Qt::WindowMinimized);
    f.setTemporarilyHidden(false);
    f.Restore();
    EXPECT_FALSE(f.windowState() & Qt::WindowMinimized);
}

TEST_F(CommandsTest, GoHereSelectsTheItemAndMovesTheMapOutOfTheWay)
{
    TreeForm& f = drawn("A1");
    select("R4");  // C1
    f.Toolbar1_ButtonClick("GoHere");
    EXPECT_EQ(app->ActiveCell()->Address(), "$C$1");
    EXPECT_TRUE(f.screen()->availableGeometry().contains(f.frameGeometry()));
    EXPECT_TRUE(reports.empty());
}

TEST_F(CommandsTest, RefreshButtonRefreshesAndDescribesTheSelectedNode)
{
    TreeForm& f = drawn("A1");
    f.setNeedsRefresh(true);
    select("R2");
    formula("B1", "=D1+C1");
    f.Toolbar1_ButtonClick("Refresh");
    EXPECT_EQ(node("R2")->ChildCount(), 2);
    EXPECT_FALSE(probe(f).button("Refresh")->isEnabled());
    EXPECT_EQ(probe(f).panel("PanelFormula")->text(), "=D1+C1 ");
    EXPECT_EQ(probe(f).panel("PanelRefresh")->text(), "Ready");
}

TEST_F(CommandsTest, PrinterEntryThatNoLongerExistsPrintsNothingAndPrinterDialogCancelledPrintsNothing)
{
    QStringList printers{"Gone"};
    TreeFormProbe::loadServices().installedPrinters = [&] { return printers; };
    TreeForm& f = drawn("A1");
    ASSERT_EQ(probe(f).PrinterMenu()->actions().size(), 1);
    printers.clear();
    f.Toolbar1_ButtonMenuClick("Gone");  // nothing matches: nothing printed, nothing shown
    ModalCatcher boxes;
    f.Toolbar1_ButtonClick("Printer");
    EXPECT_EQ(boxes.seen.size(), 1u);  // the printer dialog, cancelled: nothing printed
    EXPECT_TRUE(reports.empty());
}

TEST_F(CommandsTest, NeitherF2NorADoubleClickOpensAnEditorOnANode)
{
    TreeForm& f = drawn("A1");
    MapTreeView* view = probe(f).TreeView1();
    select("R3");
    const QModelIndex at = view->currentIndex();
    const QString text = at.data().toString();
    ModalCatcher boxes;
    QTest::keyClick(view, Qt::Key_F2);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
    EXPECT_TRUE(view->findChildren<QLineEdit*>().isEmpty());
    EXPECT_EQ(view->currentIndex().data().toString(), text);
}

}  // namespace
}  // namespace kapp::testing
