// The program as a person uses it, offscreen: the example opened in its window, a cell
// selected, each request run from the window's menu ending in the map window, an edit in
// the grid recalculating the model and refreshing the map, the map's highlight drawing
// tracer arrows in the grid, and the book's close refused while its map is shown.

#include "app/xlclient/client_test_support.h"

#include "app/mapnodes/map_tree_view.h"
#include "app/mapwindow/tree_form.h"

#include <functional>

namespace kapp {
namespace {

using namespace kapp::testing;

// The requests end in the program's own map window, drilled at once to full depth.
class ProgramWindows : public ClientTest {
protected:
    void beforeStart() override
    {
        store->values = {{"drill_depth", "0"}, {"Make_Working_Copy", "False"}, {"Open_Linked_Books", "0"}};
        TreeForm::connectToProgram();
        TreeForm::setClock([this] { return second; });
        TreeForm::setPrinterSource([] { return QStringList{}; });
        setRecalcClock([this] { return second; });
    }
    void afterEnd() override
    {
        TreeForm::UnloadInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TreeForm::setEngine(nullptr);
        TreeForm::setClock(nullptr);
        TreeForm::setPrinterSource(nullptr);
        setRecalcClock(nullptr);
    }
    static void runFromMenu(xlview::WorkbookWindow& w, const char* action) { menuEntry(w, action)->trigger(); }
    static TreeForm* awaitMap()
    {
        auto shown = [] {
            TreeForm* f = TreeForm::loadedInstance();
            return f && f->isVisible() && !FormWorking::loadedInstance() ? f : nullptr;
        };
        waitFor([&] { return shown() != nullptr; });
        return shown();
    }
    // Every node's text depth first, two spaces per level.
    static std::vector<std::string> texts(TreeForm& f)
    {
        std::vector<std::string> out;
        std::function<void(MapNode*, int)> walk = [&](MapNode* n, int level) {
            out.push_back(std::string(std::size_t(level) * 2, ' ') + n->Text());
            for (int i = 0; i < n->ChildCount(); ++i)
                walk(n->Child(i), level + 1);
        };
        for (int i = 0; i < f.TreeView1->TopLevelCount(); ++i)
            walk(f.TreeView1->TopLevel(i), 0);
        return out;
    }
    static bool mentions(const std::vector<std::string>& lines, const std::string& what)
    {
        for (const auto& l : lines)
            if (l.find(what) != std::string::npos)
                return true;
        return false;
    }
    static void closeMap(TreeForm& f)
    {
        f.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    int32_t second = 10;
};

TEST_F(ProgramWindows, EachRequestFromTheMenuShowsItsMap)
{
    struct Case {
        const char* action;
        const char* sheet;
        int row, column;
        std::vector<std::string> shows;  // texts some node of the map holds
    };
    const Case cases[] = {
        {"actionDrillDown", "Summary", 2, 2, {"Result [B2] = 967.20", "Net sales", "['[prices.xlsx]Prices'!B3]"}},
        {"actionInputsMap", "Summary", 2, 2, {"Result [B2]", "Quantity ['Inputs'!B2] = 120", "['Calc'!B11] = 25"}},
        {"actionTraceError", "Summary", 4, 2, {"Daily output", "Units per day", "Working days"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        auto* w = select(c.sheet, c.row, c.column);
        ASSERT_TRUE(w);
        runFromMenu(*w, c.action);
        EXPECT_FALSE(client->action(ProgramClient::Command::DrillDown)->isEnabled());
        TreeForm* f = awaitMap();
        ASSERT_TRUE(f);
        const auto lines = texts(*f);
        for (const auto& what : c.shows)
            EXPECT_TRUE(mentions(lines, what)) << what << "\n" << ::testing::PrintToString(lines);

        // While the map shows the book, the book stays open.
        EXPECT_FALSE(w->closeBook());
        EXPECT_TRUE(book->isOpen());

        closeMap(*f);
        EXPECT_TRUE(client->action(ProgramClient::Command::DrillDown)->isEnabled());
    }
}

TEST_F(ProgramWindows, AnEditInTheGridRecalculatesAndRefreshesTheMap)
{
    auto* w = select("Summary", 2, 2);
    ASSERT_TRUE(w);
    runFromMenu(*w, "actionDrillDown");
    TreeForm* f = awaitMap();
    ASSERT_TRUE(f);
    ASSERT_TRUE(mentions(texts(*f), "= 120 ")) << ::testing::PrintToString(texts(*f));  // the quantity

    // The person types a new quantity: the host recalculates, and the map refreshes on
    // the next second's tick.
    w = select("Inputs", 2, 2);
    auto& cells = w->grid().sheetModel();
    ASSERT_TRUE(cells.setData(cells.index(1, 1), "200", Qt::EditRole));
    EXPECT_TRUE(f->Timer1().isActive());
    second = 11;
    ASSERT_TRUE(waitFor([&] { return !f->Timer1().isActive(); }));
    const auto after = texts(*f);
    EXPECT_TRUE(mentions(after, "= 200 ")) << ::testing::PrintToString(after);
    EXPECT_FALSE(mentions(after, "= 120 ")) << ::testing::PrintToString(after);
    closeMap(*f);
}

TEST_F(ProgramWindows, AHighlightInTheMapDrawsTracerArrowsInTheGridAndACollapseRemovesThem)
{
    settings->setShowTracerArrows(true);
    settings->setHighLightExpanded(klvHighlightAllExpanded);  // a clicked node draws its own arrows
    auto* w = select("Summary", 2, 2);
    ASSERT_TRUE(w);
    runFromMenu(*w, "actionDrillDown");
    TreeForm* f = awaitMap();
    ASSERT_TRUE(f);
    // The net sales' node, one level below the result.
    MapNode* root = f->TreeView1->TopLevel(0);
    MapNode* netSales = nullptr;
    for (int i = 0; i < root->ChildCount(); ++i)
        if (root->Child(i)->Text().find("['Calc'!B7]") != std::string::npos)
            netSales = root->Child(i);
    ASSERT_TRUE(netSales);
    f->TreeView1_NodeClick(netSales);
    // The person looks at the Calc sheet: an arrow into B7 from each cell it reads.
    select("Calc", 7, 2);
    QCoreApplication::processEvents();
    const auto& arrows = w->grid().arrows();
    ASSERT_FALSE(arrows.empty());
    for (const auto& a : arrows)
        EXPECT_TRUE(a.to && a.to->row1 == 7 && a.to->col1 == 2);
    // Collapsing the node takes its arrows away again.
    f->TreeView1_Collapse(netSales);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grid().arrows().empty());
    closeMap(*f);
}

}  // namespace
}  // namespace kapp
