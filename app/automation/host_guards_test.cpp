// The host's close and recalculation events while a request or a map is open.

#include "app/automation/automation_test_support.h"

#include "engine/model/linked_books.h"
#include "engine/model/main_module.h"

#include <algorithm>
#include <filesystem>

using namespace kapp;
using namespace kapp::testing;

namespace {

using HostGuards = StartedApp;

TEST_F(HostGuards, ClosesAreRefusedWhileWorkingOrWhileTheMapShowsTheBook)
{
    xl::WorkbookPtr shown = book({{"A1", "1"}});
    xl::WorkbookPtr other = book({{"A1", "2"}});
    struct Case {
        bool working;
        bool mapVisible;
        std::vector<std::string> nodeBooks;
        xl::WorkbookPtr closing;
        std::string message;  // empty: the close goes on
    };
    const std::string busy = "You cannot close any workbooks while Kelvor is working.";
    const std::string referenced = "Cannot close the book " + shown->Name() + " because it is referenced by the Kelvor map.";
    std::string upper = shown->Name();
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const Case cases[] = {
        {true, false, {}, other, busy},
        {false, true, {"", shown->Name(), shown->Name()}, shown, referenced},  // once for many nodes
        {false, true, {"", upper}, shown, ""},                                // letter case differs
        {false, true, {shown->Name()}, other, ""},
        {false, false, {shown->Name()}, shown, ""},                            // the map is closed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + " " + std::to_string(c.mapVisible));
        app->setWorking(c.working);
        map.loaded = c.mapVisible;
        map.visible = c.mapVisible;
        map.nodeBooks = c.nodeBooks;
        Boxes boxes;
        bool cancel = false;
        host->WorkbookBeforeClose.raise(c.closing, cancel);
        EXPECT_EQ(cancel, !c.message.empty());
        EXPECT_EQ(boxes.shown, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
    EXPECT_TRUE(reports.empty());
}

// During a request the engine opens a linked book, finds it circular (it links back to
// the model and holds a circle) and closes it: that close is the program's own and passes the guard, so the
// book does not stay open for later references to resolve into. The user's closes are
// still refused.
TEST_F(HostGuards, TheEnginesCloseOfACircularLinkedBookPassesDuringARequest)
{
    settings->setMakeWorkingCopy(false);
    settings->setOpenLinkedFiles(klvOpenLinkedFilesAlways);
    const std::filesystem::path folder = home / "books";
    std::filesystem::create_directories(folder);
    xl::WorkbookPtr model = book({{"A1", "2"}});
    model->SaveAs((folder / "Model.xlsx").string());
    // Back.xlsx reads the model and goes round in a circle of its own.
    xl::WorkbookPtr back = book({{"A1", "='" + folder.string() + "/[Model.xlsx]Sheet1'!A1+A2"}, {"A2", "=A1"}});
    back->SaveAs((folder / "Back.xlsx").string());
    back->Close(false);
    sheet(model)->Range("S1")->setFormula(automation::Variant("='" + folder.string() + "/[Back.xlsx]Sheet1'!A1+A1"));
    xl::WorkbookPtr other = book({{"A1", "1"}});

    Boxes boxes;
    app->FindInputs(sheet(model)->Range("S1"), true);
    settle();
    ASSERT_TRUE(map.visible);
    auto isOpen = [&](const std::string& name) {
        for (const auto& b : host->Workbooks()->items())
            if (b->Name() == name)
                return true;
        return false;
    };
    EXPECT_FALSE(isOpen("Back.xlsx"));
    const std::string busy = "You cannot close any workbooks while Kelvor is working.";
    EXPECT_EQ(std::count(boxes.shown.begin(), boxes.shown.end(), busy), 0);
    auto refused = klv::MainModule::BooksNotOpened();
    ASSERT_TRUE(refused);
    ASSERT_EQ(refused->Count(), 1);
    EXPECT_EQ(refused->Item(1)->WhyNotOpened(), klv::klvWNOCircularReference);
    // The map's inputs: the model's own A1 and the reference into the book left closed.
    ASSERT_TRUE(map.list);
    bool unresolved = false;
    for (const auto& p : *map.list)
        unresolved = unresolved || (p->IsUnknown() && p->WorkBookName() == "Back.xlsx");
    EXPECT_TRUE(unresolved);

    // The user's close while the request (its map) lasts is refused, saying that the map
    // must be closed first: nothing is working any more.
    bool cancel = false;
    host->WorkbookBeforeClose.raise(other, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(std::count(boxes.shown.begin(), boxes.shown.end(), busy), 0);
    EXPECT_EQ(boxes.shown.back(), "You cannot close a workbook while the Kelvor map is shown. Close the map first.");
    map.close();
    EXPECT_TRUE(reports.empty());
}

TEST_F(HostGuards, RecalculationArmsTheAutoRefreshOnceOrMarksTheMap)
{
    int32_t second = 17;
    setRecalcClock([&] { return second; });
    xl::WorkbookPtr b = book({{"A1", "1"}, {"A2", "=A1+1"}});
    // With the map closed a recalculation does nothing.
    host->SheetCalculate.raise(automation::ObjectRef(sheet(b)));
    EXPECT_FALSE(map.loaded);
    EXPECT_EQ(map.lastRecalcSecond, -1);

    map.loaded = map.visible = true;
    settings->setAutoRefreshResults(true);
    host->SheetCalculate.raise(automation::ObjectRef(sheet(b)));
    EXPECT_TRUE(map.timer.isActive());
    EXPECT_EQ(map.timer.interval(), 1000);
    EXPECT_EQ(map.lastRecalcSecond, 17);
    // A burst keeps the running timer and stamps each recalculation.
    map.timer.setInterval(999);
    second = 18;
    sheet(b)->Range("A1")->setValue(automation::Variant(2.0));
    host->Calculate();
    EXPECT_EQ(map.timer.interval(), 999);
    EXPECT_EQ(map.lastRecalcSecond, 18);
    EXPECT_FALSE(map.needsRefresh);

    settings->setAutoRefreshResults(false);
    host->SheetCalculate.raise(automation::ObjectRef(sheet(b)));
    EXPECT_TRUE(map.needsRefresh);
    setRecalcClock(nullptr);
}

}  // namespace
