// The spreadsheet windows as the program's client, offscreen: where its commands are
// offered, each request run from the menu on the example's selected cell, the analyses
// disabled until the request's AllDone, a book's close refused while its map is shown,
// and the Application shut down when the windows quit.

#include "app/xlclient/client_test_support.h"

#include "engine/errortrap/end_work.h"
#include "xlview/chart_list.h"

namespace kapp {
namespace {

using namespace kapp::testing;
using C = ProgramClient::Command;

// The requests end in a double of the map window.
class Client : public ClientTest {
protected:
    void beforeStart() override
    {
        setMapWindowAccess({[this] {
                                map.loaded = true;
                                return &map;
                            },
                            [this]() -> MapBuilders* { return map.loaded ? &map : nullptr; }});
    }
    void SetUp() override
    {
        ClientTest::SetUp();
        done = client->application()->AllDone.connect([this](bool) { ++allDone; });
    }
    static QStringList names(const QList<QAction*>& actions)
    {
        QStringList out;
        for (auto* a : actions)
            out << (a->isSeparator() ? QString("-") : a->objectName());
        return out;
    }

    MapDouble map;
    automation::ScopedConnection done;
    int allDone = 0;
};

TEST_F(Client, CommandsGoWhereTheOptionsSayAndMoveWhenTheyChange)
{
    auto* w = windows->open(kExample);
    ASSERT_TRUE(w);
    auto* programMenu = w->findChild<QMenu*>("programMenu");
    const QStringList all{"actionDrillDown", "actionInputsMap", "actionInputsSheet", "actionTraceError",
                          "-",               "actionOptions",   "actionProgramHelp", "actionAbout"};
    const QStringList analyses{"actionDrillDown", "actionInputsMap", "actionInputsSheet", "actionTraceError"};
    // The first run's defaults: the worksheet menu and the right-click menu.
    EXPECT_EQ(names(programMenu->actions()), all);
    EXPECT_TRUE(programMenu->menuAction()->isVisible());
    EXPECT_FALSE(w->toolsMenu().menuAction()->isVisible());
    EXPECT_EQ(names(w->grid().contextActions()), analyses);

    // The options dialog writes the boxes at once; its close moves the commands.
    settings->setShowOnWorksheetMenu(false);
    settings->setShowOnToolsMenu(true);
    settings->setShowOnShortcutMenu(false);
    client->application()->optionsClosed(true);
    ASSERT_TRUE(waitFor([&] { return w->toolsMenu().menuAction()->isVisible(); }));
    EXPECT_EQ(names(w->toolsMenu().actions()), all);
    EXPECT_FALSE(programMenu->menuAction()->isVisible());
    EXPECT_TRUE(w->grid().contextActions().isEmpty());
    // Shortcuts work wherever the commands are shown.
    EXPECT_TRUE(w->actions().contains(client->action(C::DrillDown)));
}

TEST_F(Client, EachRequestFromTheMenuShowsItsMapAndKeepsTheAnalysesOffUntilAllDone)
{
    struct Case {
        const char* action;
        const char* sheet;
        int row, column;
        const char* build;
        const char* startAddress;
    };
    const Case cases[] = {
        {"actionDrillDown", "Summary", 2, 2, "ShowTree", "'Summary'!B2"},
        {"actionInputsMap", "Summary", 2, 2, "add_inputs", "'Summary'!B2"},
        {"actionTraceError", "Summary", 4, 2, "add_errors", "'Summary'!B4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        auto* w = select(c.sheet, c.row, c.column);
        ASSERT_TRUE(w);
        QAction* a = menuEntry(*w, c.action);
        ASSERT_TRUE(a);
        map.calls.clear();
        const int before = allDone;
        a->trigger();
        for (C each : {C::DrillDown, C::InputsMap, C::InputsSheet, C::TraceError})
            EXPECT_FALSE(client->action(each)->isEnabled());
        EXPECT_TRUE(client->action(C::Options)->isEnabled());
        EXPECT_TRUE(trk::analysisRunning());  // an error report now says the analysis ends
        ASSERT_TRUE(waitFor([&] { return map.visible; }));
        ASSERT_FALSE(map.calls.empty());
        EXPECT_EQ(map.calls.back(), c.build);
        ASSERT_TRUE(map.start);
        EXPECT_EQ(map.start->AddressLong(klv::klvaddressSheet), c.startAddress);

        // Closing the book while its map is shown is refused by the program, which says why.
        map.nodeBooks = {w->book()->Name()};
        const std::size_t messages = boxes->shown.size();
        EXPECT_FALSE(w->closeBook());
        EXPECT_TRUE(w->book()->isOpen());
        EXPECT_EQ(boxes->shown.size(), messages + 1);

        map.close();
        EXPECT_EQ(allDone, before + 1);
        EXPECT_FALSE(trk::analysisRunning());
        EXPECT_TRUE(client->action(C::DrillDown)->isEnabled());
        EXPECT_TRUE(w->closeBook());
    }
}

TEST_F(Client, AChartSeriesPickedInTheWindowIsTheStartObject)
{
    auto* w = select("History", 1, 1);
    ASSERT_TRUE(w);
    auto& charts = w->charts();
    ASSERT_EQ(charts.topLevelItemCount(), 1);
    ASSERT_EQ(charts.topLevelItem(0)->childCount(), 2);
    charts.setCurrentItem(charts.topLevelItem(0)->child(0));
    client->action(C::DrillDown)->trigger();
    ASSERT_TRUE(waitFor([&] { return map.visible; }));
    ASSERT_TRUE(map.start);
    EXPECT_EQ(map.start->ObjectType(), "Series");
    map.close();
}

TEST_F(Client, InputsToAWorksheetGetTheirOwnWindow)
{
    auto* w = select("Summary", 2, 2);
    ASSERT_TRUE(w);
    client->action(C::InputsSheet)->trigger();
    ASSERT_TRUE(waitFor([&] { return allDone == 1; }));
    EXPECT_TRUE(client->action(C::InputsSheet)->isEnabled());
    auto sheet = client->application()->InputsSheet();
    ASSERT_TRUE(sheet);
    waitFor([&] { return windows->windowOf(sheet->workbook()) != nullptr; });
    auto* inputs = windows->windowOf(sheet->workbook());
    ASSERT_TRUE(inputs);
    // The start row's value cell reads the user's own book, not the working copy that
    // goes when the program ends: saved, the worksheet's link names the user's file.
    xl::WorkbookPtr copy, own;
    for (const auto& b : windows->application()->Workbooks()->items())
        if (client->application()->isWorkingCopy(b))
            copy = b;
        else if (b->Name() == "sales.xlsx")
            own = b;
    ASSERT_TRUE(copy && own);
    EXPECT_EQ(sheet->Range("D2")->Formula().toString(), "=[sales.xlsx]Summary!B2");
    auto shownD2 = [&] {
        QCoreApplication::processEvents();
        auto& m = inputs->grid().sheetModel();
        return m.data(m.index(1, 3), Qt::DisplayRole).toString().toStdString();
    };
    EXPECT_EQ(shownD2(), "967.2");
    EXPECT_EQ(sheet->Range("D2")->Value().toDouble(), own->Worksheets()->worksheet(std::string("Summary"))->Range("B2")->Value().toDouble());
    const std::string saved = (home / "inputs.xlsx").string();
    sheet->workbook()->SaveAs(saved);
    {
        auto reader = xl::Application::create();
        const automation::Variant links = reader->Workbooks()->Open(saved)->LinkSources();
        ASSERT_TRUE(links.isArray());
        std::vector<std::string> named;
        for (const automation::Variant& l : links.array().items())
            named.push_back(l.toString());
        EXPECT_EQ(named, std::vector<std::string>{own->FullName()});
    }

    // The price list that the drill opened is the user's own file: its input is not
    // rewired, and the book stays unchanged.
    xl::WorkbookPtr prices;
    for (const auto& b : windows->application()->Workbooks()->items())
        if (b->Name() == "prices.xlsx")
            prices = b;
    ASSERT_TRUE(prices);
    EXPECT_TRUE(prices->Saved());
    EXPECT_FALSE(prices->Worksheets()->worksheet(1)->Range("B3")->HasFormula().toBool());
    for (int32_t row = 4; !sheet->Cells(row, 1)->Value().isEmpty(); ++row)
        if (sheet->Cells(row, 1)->Value().toString().find("prices.xlsx") != std::string::npos)
            EXPECT_EQ(sheet->Cells(row, 4)->Value().toString(), "Cannot link to the originals.");
}

TEST_F(Client, QuittingShutsTheProgramDown)
{
    ASSERT_TRUE(windows->open(kExample));
    auto app = client->application();
    ASSERT_TRUE(app->ExcelInstance());
    EXPECT_TRUE(windows->quit());
    EXPECT_FALSE(app->ExcelInstance());
    EXPECT_FALSE(app->Settings());
    // The commands went with it.
    for (auto* w : windows->windows())
        EXPECT_FALSE(w->findChild<QMenu*>("programMenu")->menuAction()->isVisible());
}

}  // namespace
}  // namespace kapp
