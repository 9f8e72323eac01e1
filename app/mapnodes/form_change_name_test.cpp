#include "app/mapnodes/form_change_name.h"

#include "app/mapnodes/map_nodes_test_support.h"
#include <qtforms/layout_check.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using kapp::FormChangeName;
using kapp::testing::clickButton;
using kapp::testing::MapNodesTest;

namespace {

// The map window as the dialog restores it.
struct MapDouble : kapp::MapWindow {
    bool hidden = true;
    int restored = 0;
    bool Visible() override { return false; }
    void MakeNiceSize(bool) override {}
    bool TemporarilyHidden() override { return hidden; }
    void setTemporarilyHidden(bool h) override { hidden = h; }
    void Restore() override { ++restored; }
    void RefreshTree() override {}
    void RemoveAllTracers() override {}
    void setStatusBarVisible(bool) override {}
};

class FormChangeNameTest : public MapNodesTest {
protected:
    void SetUp() override
    {
        MapNodesTest::SetUp();
        kapp::globals().treeForm = &mapWindow;
        sheet->Range("C2")->setValue(1234.5);
        sheet->Range("C2")->setNumberFormat("#,##0.00");
        sheet->Range("B5")->setFormula("=C2*2");
        item = readPart("B5");
        item->setTitle("Sales.Jan");
        map->add("", "Root", item);
        show(kapp::klvAlwaysDisplayInResults, 0, 0, 0);
        // The spreadsheet's own window, found by the host's caption.
        hostWindow = std::make_unique<QWidget>();
        hostWindow->setWindowTitle(QString::fromStdString(app->Caption()));
        hostWindow->resize(200, 100);
        hostWindow->show();
    }
    void TearDown() override
    {
        FormChangeName::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kapp::globals().treeForm = nullptr;
        hostWindow.reset();
        MapNodesTest::TearDown();
    }

    // Opens the dialog for the item, as the map's rename command does.
    FormChangeName* open()
    {
        mapWindow.hidden = true;
        auto* f = FormChangeName::instance();
        f->setCellToChange(item);
        f->setAllowRefEdit(true);
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
        return f;
    }
    static QLineEdit* box(FormChangeName* f) { return f->findChild<QLineEdit*>("BoxCustomName"); }
    bool loaded() const { return FormChangeName::loadedInstance() != nullptr; }

    MapDouble mapWindow;
    std::unique_ptr<QWidget> hostWindow;
    klv::ModelPartRef item;
};

TEST_F(FormChangeNameTest, OpensActiveWithTheFocusInTheBoxAndEnterIsOK)
{
    auto* f = open();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
    EXPECT_EQ(QApplication::focusWidget(), box(f));
    EXPECT_EQ(box(f)->text(), "Sales.Jan");
    EXPECT_EQ(box(f)->selectedText(), "Sales.Jan");  // typing replaces it
    EXPECT_FALSE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(f->isModal());

    QTest::keyClicks(box(f), "Sales.February");
    QTest::keyClick(box(f), Qt::Key_Return);
    EXPECT_EQ(item->Title(), "Sales.February");
    EXPECT_EQ(map->text("Root"), "Sales.February");
    EXPECT_FALSE(loaded());
    EXPECT_FALSE(mapWindow.hidden);
    EXPECT_EQ(mapWindow.restored, 1);
}

TEST_F(FormChangeNameTest, OKAppliesWhatTheBoxShowsAndCancelChangesNothing)
{
    auto* f = open();
    box(f)->clear();
    clickButton(f, "ButtonOK");
    EXPECT_EQ(item->Title(), "");

    item->setTitle("Kept");
    f = open();
    box(f)->setText("Dropped");
    clickButton(f, "ButtonCancel");
    EXPECT_EQ(item->Title(), "Kept");
    EXPECT_FALSE(loaded());
    EXPECT_EQ(mapWindow.restored, 2);

    f = open();
    box(f)->setText("Dropped");
    QTest::keyClick(f, Qt::Key_Escape);
    EXPECT_EQ(item->Title(), "Kept");
    EXPECT_FALSE(loaded());

    f = open();
    f->close();  // the close box
    EXPECT_EQ(item->Title(), "Kept");
    EXPECT_EQ(mapWindow.restored, 4);
}

TEST_F(FormChangeNameTest, ComingBackFromTheSpreadsheetTakesThePickedCellsTextIntoTheBox)
{
    auto* f = open();
    clickButton(f, "ButtonGoSpreadsheet");
    EXPECT_TRUE(f->PickingFromSheet());
    EXPECT_TRUE(QTest::qWaitForWindowActive(hostWindow.get()));
    clickButton(f, "ButtonGoSpreadsheet");  // again: still picking, the spreadsheet in front again
    EXPECT_TRUE(f->PickingFromSheet());

    // The user selects one cell and comes back: the box shows the cell's displayed text.
    sheet->Range("C2")->Select();
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
    EXPECT_FALSE(f->PickingFromSheet());
    EXPECT_EQ(box(f)->text(), "1,234.50");
    EXPECT_EQ(item->Title(), "Sales.Jan");

    // What the user types over it is what OK applies.
    box(f)->setText("Typed after picking");
    clickButton(f, "ButtonOK");
    EXPECT_EQ(item->Title(), "Typed after picking");

    // Cancel after picking changes nothing.
    f = open();
    clickButton(f, "ButtonGoSpreadsheet");
    EXPECT_TRUE(QTest::qWaitForWindowActive(hostWindow.get()));
    clickButton(f, "ButtonCancel");
    EXPECT_EQ(item->Title(), "Typed after picking");
    EXPECT_FALSE(loaded());
}

TEST_F(FormChangeNameTest, AnySelectionButOneCellLeavesTheBoxAndAClickOnTheBoxFetches)
{
    auto* f = open();
    for (const char* area : {"C2:C3", "C:C"}) {
        SCOPED_TRACE(area);
        clickButton(f, "ButtonGoSpreadsheet");
        sheet->Range(area)->Select();
        QTest::mouseClick(box(f), Qt::LeftButton);
        EXPECT_TRUE(loaded());
        EXPECT_FALSE(f->PickingFromSheet());
        EXPECT_EQ(box(f)->text(), "Sales.Jan");
    }
    // A click on the box itself fetches one cell's text.
    clickButton(f, "ButtonGoSpreadsheet");
    sheet->Range("C2")->Select();
    QTest::mouseClick(box(f), Qt::LeftButton);
    EXPECT_EQ(box(f)->text(), "1,234.50");
    QTest::keyClick(f, Qt::Key_Escape);
    EXPECT_FALSE(loaded());
    EXPECT_EQ(item->Title(), "Sales.Jan");
}

TEST_F(FormChangeNameTest, ClosingWhilePickingLetsTheNextOpeningsOKRename)
{
    auto* f = open();
    clickButton(f, "ButtonGoSpreadsheet");
    sheet->Range("C2")->Select();
    f->close();
    EXPECT_FALSE(loaded());
    EXPECT_EQ(mapWindow.restored, 1);

    f = open();
    EXPECT_FALSE(f->PickingFromSheet());
    box(f)->setText("Typed");
    clickButton(f, "ButtonOK");
    EXPECT_EQ(item->Title(), "Typed");
}

TEST_F(FormChangeNameTest, FitsItsTextsAtLargerFonts)
{
    trk::test::atFontSizes({11, 14}, [&](int points) {
        auto* f = open();
        QCoreApplication::processEvents();
        for (const std::string& fault : trk::test::layoutFaults(*f))
            ADD_FAILURE() << points << " pt: " << fault;
        FormChangeName::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
}

}  // namespace
