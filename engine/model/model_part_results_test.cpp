// Items' titles, values and results, and the changes they report.

#include "engine/model/model_part.h"
#include "engine/errortrap/procedure.h"
#include "engine/model/chart_book_test_support.h"
#include "engine/model/model_test_support.h"

#include <xl/loader.h>

#include <gtest/gtest.h>

using namespace klv;
using automation::AutomationError;
using automation::ObjectRef;
using automation::Variant;
using namespace klv::test;

// ---- Title ---------------------------------------------------------------------------------------------

TEST_F(HostTest, TitlesFromLabels)
{
    cell("A5")->setValue(Variant("Revenue"));
    cell("C1")->setNumberFormat("@");
    cell("C1")->setValue(Variant("2003"));
    cell("A1")->setValue(Variant("Years"));
    cell("B7")->setValue(Variant("Costs"));  // row 7 has no label in column A
    cell("D2")->setValue(Variant("2004"));   // column D has no label in row 1
    cell("A8")->setValue(Variant(1999.0));
    cell("F6")->setValue(Variant(1.0));
    book->Names()->Add("Total", "=Sheet1!$F$6");
    // Row labels that are numbers: a label only where what they show does not read as one.
    cell("A9")->setValue(Variant(automation::Date{45000}));  // "3/15/2023": too wide
    cell("A18")->setValue(Variant(automation::Date{45000}));
    cell("A18")->setNumberFormat("m/d/yy");
    cell("A10")->setValue(Variant(0.5));
    cell("A10")->setNumberFormat("0%");
    cell("A11")->setNumberFormat("@");
    cell("A11")->setValue(Variant(1234.0));
    cell("A12")->setValue(Variant("'2005"));
    cell("A13")->setValue(Variant(true));
    cell("A14")->setValue(Variant(-123456789.0));  // "-1.2E+08"
    cell("A15")->setValue(Variant(0.0000125));
    cell("A16")->setValue(Variant(9.99995e-100));  // no form of it fits
    cell("A17")->setValue(Variant(-1e200));
    struct Case {
        const char* cell;
        const char* title;
    } cases[] = {
        {"C5", "Revenue.2003"}, {"A5", ""},      {"C1", "Years"}, {"C7", "Costs.2003"},
        {"D5", "Revenue.2004"}, {"C8", ""},      {"F6", "Total"}, {"C9", "########.2003"},
        {"C10", "50%.2003"},    {"C11", ""},     {"C12", ""},     {"C13", "TRUE.2003"},
        {"C14", ""},            {"C15", ""},     {"C16", "########.2003"}, {"C17", ""},
        {"C18", "3/15/23.2003"},
    };
    for (const auto& c : cases) {
        auto p = rangePart(c.cell);
        p->SetResultsValues();
        EXPECT_EQ(p->Title(), c.title) << c.cell;
    }

    // A number in General gives up decimals, then digits of its scientific form, before
    // it shows "#" in a narrow column.
    auto narrow = addSheet();
    narrow->Range("C1")->setValue(Variant("Plan"));
    struct Narrow {
        double width;
        double label;
        const char* title;
    } narrowCases[] = {
        {6, -123456789.0, ""}, {5, -123456789.0, "#####.Plan"}, {5, 123456789.0, ""},
        {4, 123456789.0, "####.Plan"}, {6, -1.5e-85, ""}, {2, 12.0, ""}, {1, 12.0, "#.Plan"},
    };
    for (const auto& c : narrowCases) {
        narrow->Range("A:A")->setColumnWidth(c.width);
        narrow->Range("A2")->setValue(Variant(c.label));
        auto p = ModelPart::make(narrow->Range("C2"), "Range");
        p->SetResultsValues();
        EXPECT_EQ(p->Title(), c.title) << c.label << " in a column of " << c.width;
    }
    EXPECT_TRUE(trap.reports.empty());
}

// An error value is no label: a cell beyond every label, whose own formula fails, has no
// title, and a label cell that shows an error gives none.
TEST_F(HostTest, ErrorValuesGiveNoTitle)
{
    cell("H12")->setFormula(Variant("=A1048577+1"));  // beyond the grid: a name that does not exist
    cell("A20")->setFormula(Variant("=1/0"));
    cell("C1")->setValue(Variant("Plan"));
    cell("A21")->setValue(Variant("Rent"));
    cell("E1")->setFormula(Variant("=NA()"));
    struct Case {
        const char* cell;
        const char* title;
    } cases[] = {{"H12", ""}, {"C20", ""}, {"E21", "Rent"}, {"C21", "Rent.Plan"}};
    for (const auto& c : cases) {
        auto p = rangePart(c.cell);
        p->SetResultsValues();
        EXPECT_EQ(p->Title(), c.title) << c.cell;
    }
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, TitleChangedEvents)
{
    cell("A2")->setValue(Variant("Revenue"));
    cell("B1")->setValue(Variant("Q1"));
    auto p = rangePart("B2");
    std::vector<std::pair<std::string, std::string>> events;
    p->TitleChanged().connect([&](const std::string& o, std::string& n) {
        events.emplace_back(o, n);
        n = "changed by the handler";
    });

    p->setTitle("Mine");
    p->setTitle("Mine");  // the same title again raises it again
    EXPECT_EQ(p->Title(), "Mine");  // what the handler assigned is not stored
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], (std::pair<std::string, std::string>{"Mine", "Mine"}));

    // The results cycle passes the item's own field: the handler renames the item.
    events.clear();
    p->SetResultsValues();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (std::pair<std::string, std::string>{"Mine", "Revenue.Q1"}));
    EXPECT_EQ(p->Title(), "changed by the handler");

    // Read anew and equal to the old one: no event.
    auto q = rangePart("B2");
    q->SetResultsValues();
    int raised = 0;
    q->TitleChanged().connect([&](const std::string&, std::string&) { ++raised; });
    q->ForceResultsRecalc();
    q->SetResultsValues();
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(trap.reports.empty());
}

// ---- Values, results and changes ---------------------------------------------------------------------

TEST_F(HostTest, ResultsAreReadOncePerCycle)
{
    cell("A1")->setValue(Variant(1.5));
    auto p = rangePart("A1");
    int after = 0;
    p->AfterSetResults().connect([&] { ++after; });
    p->SetResultsValues();
    p->SetResultsValues();
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(p->ResultsSet());
    cell("A1")->setValue(Variant(2.5));
    EXPECT_EQ(p->value().toDouble(), 1.5);  // the cache
    p->ForceResultsRecalc();
    p->SetResultsValues();
    EXPECT_EQ(after, 2);
    EXPECT_EQ(p->value().toDouble(), 2.5);

    auto lost = unresolvedPart("/data", "Prices.xlsx", "Sheet1", "A1");
    int events = 0;
    lost->AfterSetResults().connect([&] { ++events; });
    lost->ValueChanged().connect([&](const Variant&, const Variant&) { ++events; });
    lost->SetResultsValues();
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(lost->Exists());
    EXPECT_TRUE(lost->ResultsSet());
    EXPECT_TRUE(lost->value().isEmpty());
    EXPECT_EQ(lost->Text(), "");
    // One representation of "no value": checking it again finds nothing new.
    lost->setCheckedForPrecedents(true);
    lost->CheckForChanges();
    lost->CheckForChanges();
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(lost->CheckedForPrecedents());
    EXPECT_TRUE(trap.reports.empty());
}

// An item's events live with its rarely set fields, which a cell held by its place gives
// back once its range is no longer kept: handlers connected before Create, or to an item
// whose record is otherwise empty, still hear every event.
TEST_F(HostTest, HandlersConnectedBeforeCreateAreKept)
{
    cell("A1")->setValue(Variant(1.0));
    for (bool beforeCreate : {true, false}) {
        SCOPED_TRACE(beforeCreate ? "connected before Create" : "connected after");
        auto p = std::make_shared<ModelPart>();
        std::vector<std::string> heard;
        auto listen = [&] {
            p->AfterSetResults().connect([&] { heard.push_back("results"); });
            p->ValueChanged().connect([&](const Variant& o, const Variant& n) {
                heard.push_back(o.toString() + ">" + n.toString());
            });
        };
        if (beforeCreate)
            listen();
        p->Create(cell("A1"), "Range");
        if (!beforeCreate)
            listen();
        p->SetResultsValues();
        cell("A1")->setValue(Variant(2.0));
        p->CheckForChanges();
        cell("A1")->setValue(Variant(1.0));
        EXPECT_EQ(heard, (std::vector<std::string>{"results", "1>2"}));
    }
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, DisplayTextsWhereTheHostShowsNoNumber)
{
    cell("A1")->setValue(Variant(123456789.0));
    cell("A1")->setColumnWidth(2);
    cell("B1")->setValue(Variant(automation::Date{45000}));
    cell("B1")->setNumberFormat("d mmmm yyyy");
    cell("B1")->setColumnWidth(2);
    cell("C1")->setValue(Variant(5.0));
    cell("C1")->setNumberFormat(";;;");
    struct Case {
        const char* cell;
        const char* text;
    } cases[] = {{"A1", "123456789.00"}, {"B1", "3/15/2023"}, {"C1", "5.00"}};
    for (const auto& c : cases) {
        auto p = rangePart(c.cell);
        p->SetResultsValues();
        EXPECT_EQ(p->Text(), c.text) << c.cell << " shows " << cell(c.cell)->Text().toString();
    }

    // A column label too wide for its column is taken from its value.
    cell("A3")->setValue(Variant("Revenue"));
    cell("D1")->setValue(Variant(automation::Date{45000}));
    cell("D1")->setNumberFormat("d mmmm yyyy");
    cell("D1")->setColumnWidth(2);
    auto d3 = rangePart("D3");
    d3->SetResultsValues();
    EXPECT_EQ(d3->Title(), "Revenue.3/15/2023");
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, ChangesAcrossARecalculation)
{
    cell("A1")->setValue(Variant(1.0));
    cell("B1")->setFormula(Variant("=A1*2"));
    cell("C1")->setFormula(Variant("=1/A1"));
    auto p = rangePart("B1");
    auto q = rangePart("C1");
    p->Formula();
    p->setCheckedForPrecedents(true);
    p->SetResultsValues();
    std::vector<std::pair<double, double>> changes;
    p->ValueChanged().connect(
        [&](const Variant& o, const Variant& n) { changes.emplace_back(o.toDouble(), n.toDouble()); });

    p->CheckForChanges();
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(p->ResultsSet());

    cell("A1")->setValue(Variant(5.0));
    app->Calculate();
    p->CheckForChanges();
    EXPECT_EQ(changes, (std::vector<std::pair<double, double>>{{2.0, 10.0}}));
    EXPECT_FALSE(p->ResultsSet());
    EXPECT_FALSE(p->CheckedForPrecedents());
    EXPECT_EQ(p->Text(), "10");

    EXPECT_FALSE(q->HasError());
    cell("A1")->setValue(Variant(0.0));
    app->Calculate();
    q->CheckForChanges();
    EXPECT_TRUE(q->HasError());
    EXPECT_TRUE(q->value().isError());

    // Only the type changed: a change all the same.
    cell("D1")->setValue(Variant(5.0));
    auto d = rangePart("D1");
    int typeChanges = 0;
    d->ValueChanged().connect([&](const Variant&, const Variant&) { ++typeChanges; });
    cell("D1")->setValue(Variant(automation::Currency::fromDouble(5.0)));
    d->CheckForChanges();
    if (cell("D1")->Value().type() == automation::VarType::Currency) {
        EXPECT_EQ(typeChanges, 1);
    }
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, NamesAndSeriesWithoutAValueDoNotChange)
{
    book->Names()->Add("Block", "=Sheet1!$A$1:$B$2");
    auto n = ModelPart::make(book->Names()->Item(std::string("Block")), "Name");
    auto wb = chartBook(app);
    auto s = ModelPart::make(embeddedSeries(wb, "Sales", "Chart 1"), "Series");
    int changes = 0;
    for (const auto& p : std::vector<std::shared_ptr<ModelPart>>{n, s})
        p->ValueChanged().connect([&](const Variant&, const Variant&) { ++changes; });
    n->CheckForChanges();
    s->CheckForChanges();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, ADeletedSheetAndALostCellFoundAgain)
{
    auto second = addSheet();
    second->setName("Data");
    second->Range("B3")->setValue(Variant(8.0));
    auto p = ModelPart::make(second->Range("B3"), "Range");
    const std::string key = p->UniqueKey();
    p->setDirectPrecedents(std::make_shared<ModelParts>());

    app->setDisplayAlerts(false);
    second->Delete();
    p->SetResultsValues();
    EXPECT_FALSE(p->Exists());
    EXPECT_TRUE(p->IsUnknown());
    EXPECT_TRUE(p->IsConstant());
    EXPECT_EQ(p->DirectPrecedents(), nullptr);
    EXPECT_EQ(p->UnderlyingObject(), nullptr);
    EXPECT_EQ(p->Workbook(), book);
    EXPECT_EQ(p->SelectItem(), klvNotSelectableObject);

    // A lost cell whose sheet and address are there again is bound to them.
    auto q = ModelPart::make(addSheet()->Range("C4"), "Range");
    auto sheetOfQ = automation::objectAs<xl::Worksheet>(q->Sheet());
    const std::string name = sheetOfQ->Name();
    sheetOfQ->Delete();
    auto again = addSheet();
    again->setName(name);
    again->Range("C4")->setValue(Variant(4.0));
    const std::string qKey = q->UniqueKey();
    q->ForceResultsRecalc();
    q->SetResultsValues();
    EXPECT_TRUE(q->Exists());
    EXPECT_FALSE(q->IsUnknown());
    EXPECT_EQ(q->value().toDouble(), 4.0);
    EXPECT_EQ(q->UniqueKey(), qKey);
    EXPECT_EQ(p->UniqueKey(), key);

    // A deleted name or series becomes an unresolved item as well.
    auto n = ModelPart::make(book->Names()->Add("Gone", "=Sheet1!$A$1"), "Name");
    book->Names()->Item(std::string("Gone"))->Delete();
    n->SetResultsValues();
    EXPECT_FALSE(n->Exists());
    EXPECT_TRUE(n->IsUnknown());
    auto wb = chartBook(app);
    auto series = embeddedSeries(wb, "Sales", "Chart 1");
    auto s = ModelPart::make(series, "Series");
    series->Delete();
    EXPECT_EQ(s->SelectItem(), klvNotSelectableObject);
    EXPECT_FALSE(s->Exists());
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, AllPrecedentsFollowIntelligentDrilling)
{
    auto p = rangePart("A1");
    auto direct = std::make_shared<ModelParts>();
    auto all = std::make_shared<ModelParts>();
    p->setDirectPrecedents(direct);
    p->setAllPrecedents(all);
    p->setIntelligentDrillingUsed(true);
    EXPECT_EQ(p->AllPrecedents(), all);
    p->setIntelligentDrillingUsed(false);
    EXPECT_EQ(p->AllPrecedents(), direct);
    p->setIntelligentDrillingUsed(true);
    EXPECT_EQ(p->AllPrecedents(), nullptr);  // dropped by the read before
}

// The texts read for a passing node are those SetResultsValues keeps, in the host's
// reference style, with the value then read, and reading them keeps nothing on the item:
// no results set, no record of texts.
TEST_F(HostTest, ShownTextsAreTheResultsTextsWithoutKeepingThem)
{
    cell("A1")->setValue(Variant("Years"));
    cell("B1")->setValue(Variant("2024"));
    cell("A2")->setValue(Variant("Revenue"));
    cell("B2")->setValue(Variant(1234.5));
    cell("B3")->setFormula(Variant("=B2*2"));
    cell("C3")->setValue(Variant("text"));
    cell("D4")->setFormula(Variant("=1/0"));
    book->Names()->Add("Total", "=Sheet1!$B$3");
    auto fresh = [&](const std::string& what) {
        return what == "Total" ? ModelPart::make(book->Names()->Item(what), "Name") : rangePart(what);
    };
    for (const auto style : {xl::xlA1, xl::xlR1C1}) {
        app->setReferenceStyle(style);
        SCOPED_TRACE(style == xl::xlA1 ? "A1" : "R1C1");
        for (const char* what : {"B2", "B3", "C3", "D4", "Z9", "B1", "Total"}) {
            auto passing = fresh(what);
            const bool cell = std::string(what) != "Total";  // a name keeps its object in a record anyway
            const ModelPart::ShownTexts shown = passing->readShownTexts();
            EXPECT_NE(passing->ResultsSet(), cell) << what;
            auto kept = fresh(what);
            kept->SetResultsValues();
            EXPECT_EQ(shown.Text, kept->Text()) << what;
            EXPECT_EQ(shown.AddressShortLocal, kept->AddressShortLocal()) << what;
            EXPECT_EQ(shown.FormulaLocal, kept->FormulaLocal()) << what;
            EXPECT_EQ(shown.Title, kept->Title()) << what;
            if (cell)
                EXPECT_EQ(passing->value(), kept->value()) << what;
            EXPECT_EQ(shown.Value, passing->value()) << what;
            // Results already set are read as they stand.
            const ModelPart::ShownTexts again = kept->readShownTexts();
            EXPECT_EQ(again.Text, kept->Text()) << what;
            EXPECT_EQ(again.Title, kept->Title()) << what;
            EXPECT_EQ(again.Value, kept->value()) << what;
        }
    }
    const ModelPart::ShownTexts r1c1 = rangePart("B3")->readShownTexts();
    EXPECT_EQ(r1c1.AddressShortLocal, "R[2]C[1]");  // as the host gives a relative R1C1 address
    EXPECT_EQ(r1c1.FormulaLocal, "=R[-1]C*2");
    app->setReferenceStyle(xl::xlA1);
    EXPECT_EQ(rangePart("B3")->readShownTexts().FormulaLocal, "=B2*2");
    EXPECT_EQ(rangePart("B3")->readShownTexts().Title, "Total");
    EXPECT_EQ(rangePart("B2")->readShownTexts().Title, "Revenue.2024");
    EXPECT_TRUE(trap.reports.empty());
}

// A drilled constant's node shows "(Input)" but for an error value, whose text it shows:
// only that constant's formula text is read. One not yet drilled is read in full.
TEST_F(HostTest, ShownTextsOfADrilledConstantHoldTheFormulaOnlyOfAnError)
{
    cell("B2")->setValue(Variant(1234.5));
    cell("C2")->setFormula(Variant("#N/A"));
    cell("D2")->setFormula(Variant("=B2*2"));
    struct Case {
        const char* cell;
        bool drilled;
        const char* formula;
    } cases[] = {
        {"B2", true, ""}, {"C2", true, "#N/A"}, {"D2", true, "=B2*2"}, {"B2", false, "1234.5"},
    };
    for (const auto& c : cases) {
        auto p = rangePart(c.cell);
        if (c.drilled)
            p->CheckedForPrecedents();
        const ModelPart::ShownTexts shown = p->readShownTexts();
        EXPECT_EQ(shown.FormulaLocal, c.formula) << c.cell << (c.drilled ? " drilled" : "");
        EXPECT_EQ(shown.AddressShortLocal, c.cell);
    }
    EXPECT_TRUE(trap.reports.empty());
}
