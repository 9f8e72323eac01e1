// The map window itself: its controls at load, the printer drop-down, sizing, the
// caption, the status bar at activation, the painting lock and the close that ends
// the request.

#include "app/mapwindow/map_test_support.h"
#include "app/mapwindow/toolbar_images.h"

#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace kapp::testing {
namespace {

int twipsOf(int pixels) { return pixels * 1440 / twips(1440); }

TEST_F(MapTest, LoadsWithItsPanelsButtonsAndMenusAsDesigned)
{
    TreeForm& f = map();
    const std::vector<std::pair<const char*, const char*>> panels = {
        {"PanelRefresh", "OK"}, {"PanelWarnings", "No Warnings"}, {"PanelDrill", "All precedents shown"},
        {"PanelFormula", ""},   {"PanelCircular", ""},
    };
    const auto found = probe(f).TreeStatusBar()->findChildren<StatusPanel*>();
    ASSERT_EQ(found.size(), panels.size());
    for (const auto& [key, text] : panels) {
        ASSERT_NE(probe(f).panel(key), nullptr) << key;
        EXPECT_EQ(probe(f).panel(key)->text().toStdString(), text) << key;
    }
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"GoHere", "Go to the selected item"},
        {"ChangeName", "Change the name shown for the selected item"},
        {"Refresh", "Update to reflect changes in the spreadsheet(s)"},
        {"OnlyCurrentPath", "Collapse the tree except for the current path"},
        {"GoHome", "Go back to the top of the tree"},
        {"Printer", "Print Results Window"},
        {"Copy", "Copy the results window to the clipboard"},
        {"Help", "Display the Help file"},
    };
    ASSERT_EQ(probe(f).buttons().size(), buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(probe(f).buttons()[i]->objectName().toStdString(), buttons[i].first);
        EXPECT_EQ(probe(f).buttons()[i]->property("tag").toString().toStdString(), buttons[i].second);
        EXPECT_FALSE(probe(f).buttons()[i]->icon().isNull()) << buttons[i].first;
    }
    EXPECT_EQ(probe(f).MenuRefresh()->actions().size(), 2);
    EXPECT_EQ(probe(f).MenuWarnings()->actions().size(), 4);
    EXPECT_EQ(probe(f).MenuShowPrecedents()->actions().size(), 2);
    EXPECT_EQ(probe(f).MenuShowKeensiftOnly()->text(), "Apply current Intelligent Drilling options");
    EXPECT_FALSE(f.TreeEventsOn());
    EXPECT_FALSE(f.Timer1().isActive());
    EXPECT_EQ(f.Parts().Count(), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapTest, ToolbarImagesAreFoundByResourceNameInAnyCaseAndAnUnknownOneIsAnError)
{
    for (const char* name : {"GOHEREEN", "changenameen", "RefreshEN", "COLLAPSEEXCEPTEN", "GOHOMEEN", "PRINTEREN",
                             "COPYEN", "HELPEN"}) {
        const QIcon icon = drawnToolbarImage(name);
        EXPECT_FALSE(icon.pixmap(16, 16).toImage().isNull()) << name;
        // Something is drawn: not every pixel is transparent.
        const QImage img = icon.pixmap(16, 16).toImage();
        bool drawn = false;
        for (int y = 0; y < img.height() && !drawn; ++y)
            for (int x = 0; x < img.width() && !drawn; ++x)
                drawn = qAlpha(img.pixel(x, y)) != 0;
        EXPECT_TRUE(drawn) << name;
    }
    EXPECT_EQ(klv::test::errorOf([] { toolbarImage("GOAWAYEN"); }), 326);
}

TEST_F(MapTest, ToolbarImagesStandOutFromADarkPalette)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    for (const char* name : {"GOHEREEN", "CHANGENAMEEN", "REFRESHEN", "COLLAPSEEXCEPTEN", "GOHOMEEN", "PRINTEREN",
                             "COPYEN", "HELPEN"}) {
        // The lightness of the drawn pixels, weighted by their cover, against the window's.
        const QImage img = toolbarImage(name, dark).pixmap(16, 16).toImage();
        double lightness = 0, cover = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                lightness += c.alphaF() * c.lightness();
                cover += c.alphaF();
            }
        ASSERT_GT(cover, 0) << name;
        EXPECT_GT(lightness / cover - dark.color(QPalette::Window).lightness(), 60) << name;
    }
}

TEST_F(MapTest, PrinterDropDownListsThePrintersInReverseOrderAndPrintStaysEnabledWithoutAny)
{
    TreeFormProbe::loadServices().installedPrinters = [] { return QStringList{"A", "B"}; };
    {
        TreeForm& f = map();
        const auto entries = probe(f).PrinterMenu()->actions();
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries[0]->text(), "B");
        EXPECT_EQ(entries[0]->objectName(), "Printer2");
        EXPECT_EQ(entries[1]->text(), "A");
        EXPECT_EQ(entries[1]->objectName(), "Printer1");
        EXPECT_TRUE(probe(f).button("Printer")->isEnabled());
        TreeForm::UnloadInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TreeFormProbe::loadServices().installedPrinters = [] { return QStringList{}; };
    TreeForm& f = map();
    EXPECT_TRUE(probe(f).PrinterMenu()->actions().isEmpty());
    // The print dialog offers printing to a file.
    EXPECT_TRUE(probe(f).button("Printer")->isEnabled());
}

TEST_F(MapTest, ToolTipFollowsThePointerOverTheLiveToolbar)
{
    // The live toolbar: the pointer on a button shows its tag.
    TreeForm& f = map();
    f.show();
    QCoreApplication::processEvents();
    QToolButton* refresh = probe(f).button("Refresh");
    f.Toolbar1_MouseMove(refresh->geometry().left());
    EXPECT_EQ(probe(f).Toolbar1()->toolTip(), "Update to reflect changes in the spreadsheet(s)");
    f.Toolbar1_MouseMove(probe(f).buttons().back()->geometry().right() + 1);
    EXPECT_EQ(probe(f).Toolbar1()->toolTip(), "");
}

TEST_F(MapTest, SizingKeepsTheWindowAtLeast2500TwipsAndFitsTheTree)
{
    for (const bool bar : {true, false}) {
        settings().setShowStatusBar(bar);
        TreeForm& f = map();
        f.show();
        f.resize(twips(1000), twips(1000));
        QCoreApplication::processEvents();
        EXPECT_NEAR(twipsOf(f.frameGeometry().width()), 2500, 15) << bar;
        EXPECT_NEAR(twipsOf(f.frameGeometry().height()), 2500, 15) << bar;
        EXPECT_NEAR(twipsOf(probe(f).TreeView1()->height()), bar ? 1150 : 1750, 30) << bar;
        EXPECT_NEAR(twipsOf(probe(f).TreeView1()->width()), 2290, 30) << bar;
        EXPECT_EQ(probe(f).TreeStatusBar()->isVisibleTo(&f), bar);
        TreeForm::UnloadInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MapTest, StatusPanelsShowTheirTextsAtALargerFontAndALongFormulaPushesNoPanelOut)
{
    settings().setShowStatusBar(true);
    TreeForm& f = map();
    QFont large = f.font();
    large.setPointSize(16);
    f.setFont(large);
    f.show();
    probe(f).panel("PanelDrill")->setText("Not all precedents shown");
    probe(f).panel("PanelFormula")->setText(QString("=") + QString("B1+").repeated(60) + "B1");
    f.resize(twips(12000), f.height());
    QCoreApplication::processEvents();
    for (const char* key : {"PanelRefresh", "PanelWarnings", "PanelDrill"}) {
        StatusPanel* p = probe(f).panel(key);
        EXPECT_GE(p->contentsRect().width(), p->fontMetrics().horizontalAdvance(p->text())) << key;
    }
    StatusPanel* last = probe(f).panel("PanelCircular");
    EXPECT_LE(last->mapTo(&f, QPoint(last->width(), 0)).x(), f.width());
    EXPECT_GE(last->width(), twips(900));
    // The toolbar's images grow with the font, and the toolbar with them: no button is
    // pushed into its overflow menu.
    QToolBar* toolbar = probe(f).Toolbar1();
    EXPECT_GE(toolbar->iconSize().height(), f.fontMetrics().height());
    for (QToolButton* b : toolbar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (b->objectName() != "qt_toolbar_ext_button")
            EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_GT(probe(f).TreeView1()->y(), toolbar->geometry().bottom());
}

TEST_F(MapTest, ActivationSetsTheCaptionAndDescribesTheSelectedNode)
{
    formula("A1", "=B1+C1");
    value("B1", 2);
    formula("C1", "=1/0");
    settings().setShowStatusBar(true);
    TreeForm& f = map();
    f.SetTreeTitle("");
    f.ShowTree(drill("A1"));
    select("R3");
    f.Form_Activate();
    EXPECT_EQ(f.windowTitle(), "Kelvor");
    EXPECT_TRUE(f.TreeEventsOn());
    // The selected node's panels (C1's formula), not the root's.
    EXPECT_EQ(probe(f).panel("PanelFormula")->text(), "=1/0 ");
    EXPECT_TRUE(probe(f).TreeStatusBar()->isEnabled());
}

// A window manager may keep the focus on the window that had it, so no activation comes:
// the map shown describes its root and carries its caption all the same, from the show on.
TEST_F(MapTest, TheFirstShowSetsTheCaptionAndDescribesTheRootWithoutAnActivation)
{
    formula("A1", "=B1+C1");
    value("B1", 2);
    value("C1", 3);
    settings().setShowStatusBar(true);
    TreeForm& f = map();
    f.SetTreeTitle("Stopped at the item limit");
    f.ShowTree(drill("A1"));  // no events processed: the activation has not reached the map
    EXPECT_EQ(f.windowTitle().toStdString(), "Stopped at the item limit");
    const std::vector<std::pair<const char*, const char*>> panels = {
        {"PanelRefresh", "Ready"}, {"PanelWarnings", ""}, {"PanelFormula", "=B1+C1 "}};
    for (const auto& [key, text] : panels)
        EXPECT_EQ(probe(f).panel(key)->text().toStdString(), text) << key;
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapTest, ClosingEndsTheRequestOnceAndClosesTheLinkedBooksOnlyWhenAsked)
{
    for (const bool closeLinked : {false, true}) {
        settings().setCloseLinked(closeLinked);
        const int closesBefore = engine->closes;
        formula("A1", "=B1");
        auto request = std::make_shared<AppRecorder>();
        TreeForm& f = map();
        f.setMyApp(request);
        f.ShowTree(drill("A1"));
        f.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(TreeForm::loadedInstance(), nullptr);
        EXPECT_EQ(engine->closes - closesBefore, closeLinked ? 1 : 0);
        const int closes = engine->closes;
        const std::vector<std::string> expected = {"AllDone(True)"};
        EXPECT_EQ(request->calls, expected);
        TreeForm::UnloadInstance();  // a second unload of a gone window does nothing
        EXPECT_EQ(request->calls, expected);
        EXPECT_EQ(engine->closes, closes) << closeLinked;
    }
    // A window loaded without a request ends nothing.
    map();
    TreeForm::UnloadInstance();
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapTest, AFailureBetweenFreezeAndUnFreezeLeavesPaintingAndTreeEventsOn)
{
    formula("A1", "=B1");
    formula("B1", "=C1");
    TreeForm& f = drawn("A1", 1);
    select("R2");
    // The engine refuses the one-level drill that the double-click asks for.
    engine->refuse = true;
    ModalCatcher boxes;
    f.TreeView1_DblClick();
    EXPECT_TRUE(f.updatesEnabled());
    EXPECT_TRUE(probe(f).TreeView1()->updatesEnabled());
    EXPECT_TRUE(f.TreeEventsOn());
    EXPECT_TRUE(node("Root")->Expanded());
    ASSERT_EQ(boxes.seen.size(), 1u);  // shown through ErrorLocal, not reported
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace kapp::testing
