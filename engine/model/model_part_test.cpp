#include "engine/model/model_part.h"
#include "engine/errortrap/procedure.h"
#include "engine/model/model_test_support.h"

#include <xl/loader.h>

#include <gtest/gtest.h>

using namespace klv;
using automation::AutomationError;
using automation::ObjectRef;
using automation::Variant;
using klv::test::HostTest;
using klv::test::ReportRecorder;
using klv::test::errorOf;
using klv::test::unresolvedPart;

namespace {

// A book with an embedded chart on "Sales", a chart sheet "Graph" and a hidden sheet
// holding another embedded chart.
xl::WorkbookPtr chartBook(const xl::ApplicationPtr& app)
{
    auto wb = app->Workbooks()->Add();
    auto l = wb->loader();
    int32_t sales = l.addWorksheet("Sales");
    l.setText(sales, 1, 2, "Revenue");
    for (int32_t r = 2; r <= 5; ++r) {
        l.setNumber(sales, r, 1, 2000 + r);
        l.setNumber(sales, r, 2, r * 10);
    }
    int32_t embedded = l.addEmbeddedChart(sales, "Chart 1", xl::xlLine);
    l.addSeries(embedded, "Sales!$B$1", "Sales!$A$2:$A$5", "Sales!$B$2:$B$5", 1);
    l.addSeries(embedded, "", "Sales!$A$2:$A$5", "", 2);
    int32_t graph = l.addChartSheet("Graph");
    l.addSeries(graph, "Sales!$B$1", "", "Sales!$B$2:$B$5", 1);
    int32_t hidden = l.addWorksheet("Back", xl::xlSheetHidden);
    int32_t backChart = l.addEmbeddedChart(hidden, "Chart 9", xl::xlLine);
    l.addSeries(backChart, "Sales!$B$1", "", "Sales!$B$2:$B$5", 1);
    int32_t surface = l.addEmbeddedChart(sales, "Surface", xl::xlSurface);
    l.addSeries(surface, "", "", "Sales!$B$2:$B$5", 1);
    l.finish();
    return wb;
}

xl::SeriesPtr embeddedSeries(const xl::WorkbookPtr& wb, const std::string& sheet, const std::string& chart,
                             int32_t index = 1)
{
    return wb->Worksheets()->worksheet(sheet)->ChartObjects(Variant(chart))->Chart()->SeriesCollection(
        Variant(index));
}

xl::SeriesPtr chartSheetSeries(const xl::WorkbookPtr& wb, const std::string& sheet)
{
    return std::dynamic_pointer_cast<xl::Chart>(wb->Charts()->Item(sheet))->SeriesCollection(Variant(int32_t{1}));
}

}  // namespace

// ---- Creation ----------------------------------------------------------------------------------

TEST(ModelPartTest, ANewItemIsUnresolvedAndEmpty)
{
    ReportRecorder trap;
    ModelPart p;
    EXPECT_TRUE(p.IsUnknown());
    EXPECT_TRUE(p.Exists());
    EXPECT_FALSE(p.IsConstant());
    EXPECT_FALSE(p.HasConstant());
    EXPECT_FALSE(p.HasError());
    EXPECT_FALSE(p.ResultsSet());
    EXPECT_EQ(p.ObjectType(), "");
    EXPECT_EQ(p.AddressShort(), "");
    EXPECT_EQ(p.DirectPrecedents(), nullptr);
    EXPECT_EQ(p.Workbook(), nullptr);
    EXPECT_EQ(p.Sheet(), nullptr);
    EXPECT_TRUE(trap.reports.empty());
}

TEST(ModelPartTest, CreatingAnUnresolvedItem)
{
    ReportRecorder trap;
    ModelPart p;
    std::vector<std::pair<std::string, std::string>> titles;
    p.TitleChanged().connect([&](const std::string& o, std::string& n) { titles.emplace_back(o, n); });
    p.setTitle("Old");
    titles.clear();

    p.Create(nullptr, "Range", "[Prices.xlsx]Sheet1!A1");
    EXPECT_TRUE(p.IsUnknown());
    EXPECT_EQ(p.AddressShort(), "[Prices.xlsx]Sheet1!A1");
    EXPECT_EQ(p.AddressShortLocal(), "[Prices.xlsx]Sheet1!A1");
    EXPECT_TRUE(p.HasConstant());
    EXPECT_FALSE(p.IsConstant());  // not before the item was examined
    EXPECT_TRUE(p.CheckedForPrecedents());
    EXPECT_TRUE(p.IsConstant());
    EXPECT_EQ(titles, (std::vector<std::pair<std::string, std::string>>{{"Old", ""}}));

    p.Create(nullptr, "Range");  // no title any more: no event
    EXPECT_EQ(p.AddressShort(), "");
    EXPECT_EQ(titles.size(), 1u);

    ModelPart link;
    link.Create(nullptr, "!LINK", "Word.Document|report.doc!Bookmark1");
    EXPECT_TRUE(link.IsUnknown());
    for (int32_t q : {0, 1, 2, 3, 4, 5}) {
        EXPECT_EQ(link.AddressLong(q), "Word.Document|report.doc!Bookmark1");
        EXPECT_EQ(link.AddressLongLocal(q), "Word.Document|report.doc!Bookmark1");
    }
    EXPECT_EQ(link.UniqueKey(), "Word.Document|report.doc!Bookmark1");
    EXPECT_TRUE(trap.reports.empty());
}

TEST(ModelPartTest, StoredTextsOfUnresolvedItems)
{
    ReportRecorder trap;
    auto p = ModelPart::make(nullptr, "Range", "B7");
    EXPECT_EQ(p->WorkBookFullName(), "/");
    EXPECT_FALSE(p->LocalFile());
    p->setWorkBookName("Prices.xlsx");
    EXPECT_EQ(p->WorkBookFullName(), "/Prices.xlsx");
    p->setWorkBookPath("https://host/share\\");
    EXPECT_FALSE(p->LocalFile());
    EXPECT_EQ(p->WorkBookPath(), "https://host/share");
    p->setWorkSheetName("O'Brien");
    p->setAddressShort("B8");
    EXPECT_EQ(p->AddressLong(klvaddressPath), "'https://host/share/[Prices.xlsx]O''Brien'!B8");

    // With and without a trailing separator: one key.
    auto a = unresolvedPart("/data", "Prices.xlsx", "Sheet1", "A1");
    auto b = unresolvedPart("/data/", "Prices.xlsx", "Sheet1", "A1");
    EXPECT_EQ(a->UniqueKey(), "'/data/[Prices.xlsx]Sheet1'!A1");
    EXPECT_EQ(a->UniqueKey(), b->UniqueKey());
    EXPECT_TRUE(a->LocalFile());
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, CreatingRangeItems)
{
    cell("A1")->setValue(Variant(3.0));
    cell("B2")->setFormula(Variant("=A1*2"));
    auto p = rangePart("B2");
    EXPECT_FALSE(p->IsUnknown());
    EXPECT_EQ(p->ObjectType(), "Range");
    EXPECT_EQ(p->AddressShort(), "B2");
    EXPECT_EQ(p->WorkSheetName(), "Sheet1");
    EXPECT_EQ(p->Workbook(), book);
    EXPECT_EQ(p->WorkBookName(), book->Name());
    EXPECT_TRUE(p->LocalFile());
    EXPECT_EQ(p->value().toDouble(), 6.0);
    EXPECT_EQ(p->Sheet(), sheet);
    EXPECT_EQ(p->ExcelApplication(), app);
    EXPECT_EQ(p->UniqueKey(), "'/[" + book->Name() + "]Sheet1'!B2");

    auto block = rangePart("a1:c3");
    EXPECT_EQ(block->AddressShort(), "A1:C3");

    // The key stays, even when the item is bound elsewhere.
    const std::string key = p->UniqueKey();
    p->Create(cell("D4"), "Range");
    EXPECT_EQ(p->AddressShort(), "D4");
    EXPECT_EQ(p->UniqueKey(), key);
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, KindsAreComparedExactly)
{
    trap.answer(trk::SkipStatement);
    ModelPart p;
    EXPECT_EQ(errorOf([&] { p.Create(cell("A1"), "range"); }), engine_error::NotDrillable);
    EXPECT_EQ(trap.reports.size(), 2u);  // the refused value and text reads
    EXPECT_FALSE(p.IsUnknown());
    EXPECT_EQ(p.ObjectType(), "range");

    // An object that is not of the kind named fails in the report, without a crash.
    trap.reports.clear();
    trap.answer(0);
    ModelPart q;
    q.Create(book->Names()->Add("Total", "=Sheet1!$A$1"), "Range");
    EXPECT_FALSE(trap.reports.empty());
    q.SetResultsValues();
    (void)q.SelectItem();
}

TEST_F(HostTest, CreatingNameItems)
{
    cell("B2")->setValue(Variant(42.0));
    cell("C3")->setFormula(Variant("=1/0"));
    book->Names()->Add("Total", "=Sheet1!$B$2");
    book->Names()->Add("Block", "=Sheet1!$A$1:$B$2");
    book->Names()->Add("Broken", "=Sheet1!$C$3");
    sheet->Names()->Add("Rate", "=Sheet1!$B$2");

    auto total = ModelPart::make(book->Names()->Item(std::string("Total")), "Name");
    EXPECT_EQ(total->AddressShort(), "Total");
    EXPECT_EQ(total->WorkSheetName(), "");
    EXPECT_EQ(total->Sheet(), nullptr);
    EXPECT_EQ(total->Workbook(), book);
    // The value comes from the name's reference at once, before any formula read.
    EXPECT_EQ(automation::Variant(42.0), [&] {
        auto v = total->value();
        if (v.isObject())
            return automation::objectAs<xl::Range>(v.object())->Value();
        return v;
    }());
    EXPECT_EQ(total->Text(), "42.00");
    EXPECT_FALSE(total->HasError());
    EXPECT_EQ(total->Formula(), "=Sheet1!$B$2");

    auto block = ModelPart::make(book->Names()->Item(std::string("Block")), "Name");
    EXPECT_TRUE(block->value().isNull());
    EXPECT_EQ(block->Text(), "");

    auto broken = ModelPart::make(book->Names()->Item(std::string("Broken")), "Name");
    EXPECT_TRUE(broken->HasError());

    auto rate = ModelPart::make(sheet->Names()->Item(1), "Name");
    EXPECT_EQ(rate->WorkSheetName(), "Sheet1");
    EXPECT_EQ(rate->Sheet(), sheet);
    EXPECT_EQ(rate->AddressShort(), "Sheet1!Rate");
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, CreatingSeriesItems)
{
    auto wb = chartBook(app);
    auto embedded = ModelPart::make(embeddedSeries(wb, "Sales", "Chart 1"), "Series");
    EXPECT_EQ(embedded->AddressShort(), "Revenue");
    EXPECT_EQ(embedded->EmbeddedChartName(), "Chart 1");
    EXPECT_EQ(embedded->WorkSheetName(), "Sales");
    EXPECT_EQ(embedded->Sheet(), wb->Worksheets()->Item(std::string("Sales")));
    EXPECT_EQ(embedded->Formula(), "=Sales!$B$2:$B$5");
    EXPECT_FALSE(embedded->HasConstant());
    EXPECT_TRUE(embedded->value().isNull());
    EXPECT_EQ(embedded->AddressLong(klvaddressSheet), "'Sales'(Chart 1)!Revenue");
    EXPECT_EQ(embedded->AddressLong(klvaddressBook), "'[" + wb->Name() + "]Sales'(Chart 1)!Revenue");
    EXPECT_EQ(embedded->AddressLong(klvAddressChart), "(Chart 1)!Revenue");
    EXPECT_EQ(embedded->UniqueKey(), "'/[" + wb->Name() + "]Sales'(Chart 1)!Revenue");

    auto noValues = ModelPart::make(embeddedSeries(wb, "Sales", "Chart 1", 2), "Series");
    EXPECT_TRUE(noValues->HasConstant());
    EXPECT_EQ(noValues->Formula(), "");

    auto surface = ModelPart::make(embeddedSeries(wb, "Sales", "Surface"), "Series");
    EXPECT_EQ(surface->Formula(), "");

    auto onSheet = ModelPart::make(chartSheetSeries(wb, "Graph"), "Series");
    EXPECT_EQ(onSheet->EmbeddedChartName(), "");
    EXPECT_EQ(onSheet->WorkSheetName(), "Graph");
    EXPECT_EQ(onSheet->Sheet(), wb->Sheets()->Item(std::string("Graph")));
    EXPECT_TRUE(trap.reports.empty());

    // A chart form of an item without an embedded chart is refused in the report.
    EXPECT_EQ(onSheet->AddressLong(klvAddressChart), "");
    ASSERT_EQ(trap.reports.size(), 1u);
    EXPECT_EQ(trap.reports[0].number, engine_error::Invalid);
    EXPECT_EQ(trap.reports[0].procedure, "AddressLong[Get]");
}

TEST_F(HostTest, SettersRefuseResolvedItems)
{
    auto p = rangePart("A1");
    EXPECT_EQ(errorOf([&] { p->setWorkBookPath("/elsewhere"); }), engine_error::Invalid);  // to the caller
    EXPECT_TRUE(trap.reports.empty());
    p->setWorkBookName("Other.xlsx");
    p->setWorkSheetName("Other");
    p->setAddressShort("Z9");
    EXPECT_EQ(trap.reports.size(), 3u);  // each refused in the report
    EXPECT_EQ(p->WorkBookName(), book->Name());
    EXPECT_EQ(p->WorkSheetName(), "Sheet1");
    EXPECT_EQ(p->AddressShort(), "A1");
}

// ---- Addresses ---------------------------------------------------------------------------------

TEST_F(HostTest, AddressForms)
{
    sheet->setName("O'Brien");
    book->Names()->Add("Total", "='O''Brien'!$B$2");
    auto c = rangePart("B2");
    auto n = ModelPart::make(book->Names()->Item(std::string("Total")), "Name");
    const std::string b = book->Name();
    struct Case {
        std::shared_ptr<ModelPart> part;
        int32_t q;
        std::string expected;
    } cases[] = {
        {c, klvaddressSheet, "'O''Brien'!B2"},
        {c, klvaddressBook, "'[" + b + "]O''Brien'!B2"},
        {c, klvaddressPath, "'/[" + b + "]O''Brien'!B2"},
        {n, klvaddressSheet, "Total"},
        {n, klvaddressBook, "'[" + b + "]'!Total"},
        {n, klvaddressPath, "'/[" + b + "]'!Total"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.part->AddressLong(k.q), k.expected);
    // The sheet and book forms read back as references in a formula.
    sheet->Range("B2")->setValue(automation::Variant(7.0));
    for (int32_t q : {int32_t(klvaddressSheet), int32_t(klvaddressBook)}) {
        sheet->Range("D4")->setFormula("=" + c->AddressLong(q));
        EXPECT_EQ(sheet->Range("D4")->Value().toDouble(), 7.0) << c->AddressLong(q);
    }
    EXPECT_TRUE(trap.reports.empty());
    for (int32_t q : {0, 5, int32_t(klvAddressChart)})
        EXPECT_EQ(c->AddressLong(q), "");
    EXPECT_EQ(trap.reports.size(), 3u);

    // The local forms come with the first results.
    EXPECT_EQ(c->AddressShortLocal(), "");
    c->SetResultsValues();
    EXPECT_EQ(c->AddressShortLocal(), "B2");
    EXPECT_EQ(c->AddressLongLocal(klvaddressSheet), "'O''Brien'!B2");
}

// ---- Identity and relative names -----------------------------------------------------------------

TEST_F(HostTest, RelativeNamesGiveOneItemPerReferringCell)
{
    auto second = addSheet();  // becomes the active sheet
    second->Range("D4")->Select();
    sheet->Activate();
    cell("C3")->Select();
    book->Names()->Add("Above", "=Sheet1!C2");  // relative to the active cell C3
    book->Names()->Add("Fixed", "=Sheet1!$A$1");
    cell("E4")->setValue(Variant(7.0));
    second->Activate();
    app->setScreenUpdating(false);
    app->setEnableEvents(false);

    auto fromE5 = ModelPart::make(book->Names()->Item(std::string("Above")), "Name", {}, cell("E5"));
    auto fromG9 = ModelPart::make(book->Names()->Item(std::string("Above")), "Name", {}, cell("G9"));
    auto fixed = ModelPart::make(book->Names()->Item(std::string("Fixed")), "Name", {}, cell("E5"));
    auto orphan = ModelPart::make(book->Names()->Item(std::string("Above")), "Name");  // no referring cell

    // The host is as it was, with its switches on whatever they were.
    EXPECT_TRUE(app->ScreenUpdating());
    EXPECT_TRUE(app->EnableEvents());
    EXPECT_TRUE(app->Interactive());
    EXPECT_EQ(app->ActiveSheet(), ObjectRef(second));
    EXPECT_EQ(app->ActiveCell()->Address(false, false), "D4");

    EXPECT_EQ(fromE5->Formula(), "=Sheet1!E4");
    EXPECT_EQ(fromG9->Formula(), "=Sheet1!G8");
    EXPECT_NE(fromE5->UniqueKey(), fromG9->UniqueKey());
    EXPECT_EQ(fromE5->UniqueKey(), cell("E5")->Address(false, false, xl::xlA1, true) + "-" +
                                       fromE5->AddressLong(klvaddressPath));
    EXPECT_EQ(fixed->UniqueKey(), fixed->AddressLong(klvaddressPath));
    EXPECT_EQ(orphan->UniqueKey(), orphan->AddressLong(klvaddressPath));
    EXPECT_FALSE(orphan->UniqueKey().empty());
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, NamesInABookWhoseFirstSheetIsHidden)
{
    auto second = addSheet();
    second->Activate();
    second->Range("C3")->Select();
    book->Names()->Add("Above", "=" + second->Name() + "!C2");
    sheet->setVisible(int32_t(xl::xlSheetHidden));
    auto p = ModelPart::make(book->Names()->Item(std::string("Above")), "Name", {}, second->Range("E5"));
    EXPECT_EQ(p->Formula(), "=" + second->Name() + "!E4");
    EXPECT_EQ(sheet->Visible(), xl::xlSheetHidden);
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, AFailedRelativeNameCheckIsReportedWithTheHostSwitchedOnAgain)
{
    auto gone = addSheet();
    auto parent = gone->Range("B5");
    sheet->Activate();
    cell("C3")->Select();
    book->Names()->Add("Above", "=Sheet1!C2");
    app->setDisplayAlerts(false);
    gone->Delete();
    std::vector<bool> switchesDuringReport;
    trap.onReport = [&] {
        switchesDuringReport = {app->ScreenUpdating(), app->EnableEvents(), app->Interactive()};
    };
    auto p = ModelPart::make(book->Names()->Item(std::string("Above")), "Name", {}, parent);
    ASSERT_TRUE(trap.reported("check_relative_name"));
    EXPECT_EQ(switchesDuringReport, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(p->UniqueKey().empty());
}

// ---- Formula and constants -----------------------------------------------------------------------

TEST_F(HostTest, FormulaChangesAreNoticedOnTheSecondRead)
{
    cell("A1")->setValue(Variant(1.0));
    cell("A2")->setValue(Variant(2.0));
    cell("B1")->setFormula(Variant("=A1"));
    auto p = rangePart("B1");
    std::vector<std::pair<std::string, std::string>> changes;
    p->FormulaChanged().connect([&](const std::string& o, const std::string& n) { changes.emplace_back(o, n); });

    EXPECT_EQ(p->Formula(), "=A1");
    EXPECT_EQ(p->Formula(), "=A1");
    EXPECT_TRUE(changes.empty());
    p->setDirectPrecedents(std::make_shared<ModelParts>());
    p->SetResultsValues();

    cell("B1")->setFormula(Variant("=A2"));
    EXPECT_EQ(p->Formula(), "=A2");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (std::pair<std::string, std::string>{"=A1", "=A2"}));
    EXPECT_EQ(p->DirectPrecedents(), nullptr);
    EXPECT_FALSE(p->ResultsSet());
    EXPECT_EQ(p->value().toDouble(), 2.0);

    cell("B1")->setFormula(Variant("=a2"));  // the host may keep the text as typed
    p->Formula();
    cell("B1")->ClearContents();
    p->setIsUnknown(true);
    changes.clear();
    EXPECT_EQ(p->Formula(), "");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].second, "");
    EXPECT_TRUE(p->IsUnknown());  // an emptied cell changes nothing else
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, ConstantsAndUnreadableFormulas)
{
    cell("A1")->setValue(Variant(5.0));
    auto number = rangePart("A1");
    EXPECT_TRUE(number->CheckedForPrecedents());
    EXPECT_TRUE(number->IsConstant());

    auto empty = rangePart("Z1");
    EXPECT_TRUE(empty->CheckedForPrecedents());

    cell("A2")->setFormula(Variant("=A1+1"));
    auto formula = rangePart("A2");
    EXPECT_FALSE(formula->CheckedForPrecedents());
    EXPECT_EQ(formula->keptFormula().text(), "=A1+1");  // read by the check, for the parse to take
    EXPECT_FALSE(formula->IsConstant());

    auto block = rangePart("A1:A2");  // a block has no one formula text
    EXPECT_EQ(block->Formula(), "");
    EXPECT_TRUE(block->FormulaHidden());

    auto none = ModelPart::make(nullptr, "Range", "X1");
    EXPECT_EQ(none->Formula(), "");
    EXPECT_FALSE(none->FormulaHidden());
    EXPECT_TRUE(trap.reports.empty());
}

// A formula cell found to need a parse, then taken as checked (parsed, or a drill's handler
// declined the parse): a later change of its formula alone, its value the same, is a change.
TEST_F(HostTest, AFormulaCheckedWithoutAParseStillShowsItsChanges)
{
    cell("A1")->setValue(Variant(2.0));
    for (bool parsed : {true, false}) {
        SCOPED_TRACE(parsed ? "parsed" : "parse declined");
        cell("B1")->setFormula(Variant("=A1*2"));
        auto p = rangePart("B1");
        EXPECT_FALSE(p->CheckedForPrecedents());
        if (parsed)
            EXPECT_EQ(p->Formula(), "=A1*2");
        p->setCheckedForPrecedents(true);
        p->SetResultsValues();
        p->CheckForChanges();
        EXPECT_TRUE(p->ResultsSet());
        cell("B1")->setFormula(Variant("=A1+A1"));
        p->CheckForChanges();
        EXPECT_FALSE(p->ResultsSet());
        EXPECT_FALSE(p->CheckedForPrecedents());
    }
    EXPECT_TRUE(trap.reports.empty());
}

// A block of formula cells has no one formula text: its results are filled without a report
// (which, shown as a dialog, held the drill up), with no local formula, in either order of
// reading.
TEST_F(HostTest, BlocksOfFormulasHaveNoOneFormulaText)
{
    cell("F1")->setFormula(Variant("=1"));
    cell("F2")->setFormula(Variant("=2"));
    cell("G1:G2")->setFormulaArray(Variant("=F1:F2*2"));
    for (const char* address : {"F1:F2", "G1:G2"}) {
        for (bool formulaFirst : {false, true}) {
            SCOPED_TRACE(std::string(address) + (formulaFirst ? ", formula first" : ""));
            auto block = rangePart(address);
            int after = 0;
            block->AfterSetResults().connect([&] { ++after; });
            if (formulaFirst)
                EXPECT_EQ(block->Formula(), "");
            block->SetResultsValues();
            EXPECT_EQ(block->Formula(), "");
            EXPECT_TRUE(block->ResultsSet());
            EXPECT_EQ(after, 1);
            EXPECT_EQ(block->FormulaLocal(), "");
            EXPECT_EQ(block->AddressShortLocal(), address);
        }
    }
    EXPECT_TRUE(trap.reports.empty());
}

TEST(ModelPartSeriesTest, ValuesReferenceOfSeriesFormulas)
{
    struct Case {
        const char* formula;
        const char* values;
    } cases[] = {
        {"=SERIES(Sheet1!$B$1,Sheet1!$A$2:$A$5,Sheet1!$B$2:$B$5,1)", "=Sheet1!$B$2:$B$5"},
        {"=SERIES(Sheet1!$B$1,Sheet1!$A$2:$A$5,,1)", ""},
        {"=SERIES(\"Sales, net\",Sheet1!$A$2:$A$5,Sheet1!$B$2:$B$5,1)", "=Sheet1!$B$2:$B$5"},
        {"=SERIES(\"say \"\"hi, there\"\"\",,Sheet1!$B$2,1)", "=Sheet1!$B$2"},
        {"=SERIES('Net, Sales'!$B$1,'Net, Sales'!$A$2:$A$5,'Net, Sales'!$B$2:$B$5,1)", "='Net, Sales'!$B$2:$B$5"},
        {"=SERIES('O''Brien, Ltd'!$B$1,,'O''Brien, Ltd'!$B$2:$B$5,1)", "='O''Brien, Ltd'!$B$2:$B$5"},
        {"=SERIES(,(Sheet1!$A$2,Sheet1!$A$4),(Sheet1!$B$2,Sheet1!$B$4),1)", "=(Sheet1!$B$2,Sheet1!$B$4)"},
        {"=SERIES(,{1,2},{3,4},1,{5,6})", "={3,4}"},
        {"=SERIES(Sheet1!$B$1,Sheet1!$A$2:$A$5,Sheet1!$B$2:$B$5)", ""},
        {"=SERIES(Sheet1!$B$1,Sheet1!$A$2:$A$5,Sheet1!$B$2:$B$5,1", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelPart::seriesValuesReference(c.formula), c.values) << c.formula;
}

TEST(ModelPartFlagsTest, ConstantClassesAndTheirReset)
{
    ReportRecorder trap;
    auto p = ModelPart::make(nullptr, "Range", "A1");
    for (int32_t fcc : {klvFormulaContainsConstant, klvFormulaContainsConstZeroOrOne, klvNoConstantInFormula}) {
        p->setFormulaContainsConstant(fcc);
        EXPECT_EQ(p->FormulaContainsConstant(), fcc);
    }
    p->setFormulaContainsConstant(klvFormulaContainsConstZeroOrOne);
    EXPECT_TRUE(p->HasConstant());
    for (int32_t bad : {3, -1})
        p->setFormulaContainsConstant(bad);
    EXPECT_EQ(trap.reports.size(), 2u);
    EXPECT_EQ(p->FormulaContainsConstant(), klvFormulaContainsConstZeroOrOne);

    // Parsed anew: the classification and the intelligent-drilling mark start over.
    p->setIntelligentDrillingUsed(true);
    p->setDirectPrecedents(std::make_shared<ModelParts>());
    p->setCheckedForPrecedents(true);
    EXPECT_EQ(p->FormulaContainsConstant(), klvFormulaContainsConstZeroOrOne);
    p->setCheckedForPrecedents(false);
    EXPECT_EQ(p->FormulaContainsConstant(), klvNoConstantInFormula);
    EXPECT_FALSE(p->IntelligentDrillingUsed());
    EXPECT_EQ(p->DirectPrecedents(), nullptr);
}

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
    struct Case {
        const char* cell;
        const char* title;
    } cases[] = {
        {"C5", "Revenue.2003"}, {"A5", ""},      {"C1", "Years"}, {"C7", "Costs.2003"},
        {"D5", "Revenue.2004"}, {"C8", ""},      {"F6", "Total"},
    };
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

// ---- Selecting -----------------------------------------------------------------------------------------------

TEST_F(HostTest, SelectingCells)
{
    app->setScreenUpdating(false);
    auto p = rangePart("K40");
    EXPECT_EQ(p->SelectItem(), klvSelectOK);
    EXPECT_EQ(app->ActiveCell()->Address(false, false), "K40");
    EXPECT_TRUE(app->ScreenUpdating());
    EXPECT_TRUE(app->EnableEvents());
    EXPECT_TRUE(app->Interactive());
    auto visible = app->ActiveWindow()->VisibleRange();
    EXPECT_TRUE(app->Intersect(visible, cell("K40")));
    EXPECT_GT(app->ActiveWindow()->ScrollRow(), 1);

    auto corner = rangePart("B2");
    EXPECT_EQ(corner->SelectItem(), klvSelectOK);
    EXPECT_EQ(app->ActiveWindow()->ScrollRow(), 1);
    EXPECT_EQ(app->ActiveWindow()->ScrollColumn(), 1);

    auto name = ModelPart::make(book->Names()->Add("Total", "=Sheet1!$A$1"), "Name");
    int asked = 0;
    name->AskToUnhide().connect([&](ObjectRef&, const std::string&, ObjectRef&, bool&, std::string&) { ++asked; });
    EXPECT_EQ(name->SelectItem(), klvNotSelectableObject);
    EXPECT_EQ(ModelPart::make(nullptr, "Range", "A1")->SelectItem(), klvBookNotOpen);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, SelectingHiddenCellsAsksFirst)
{
    cell("C1")->EntireColumn()->setHidden(true);
    auto p = rangePart("C5");
    p->SetResultsValues();
    bool consent = false;
    std::string password;
    std::vector<std::string> asked;
    p->AskToUnhide().connect([&](ObjectRef& hidden, const std::string& local, ObjectRef& container, bool& unhide,
                               std::string& pw) {
        EXPECT_EQ(hidden, p->UnderlyingObject());
        EXPECT_EQ(container, ObjectRef(sheet));
        asked.push_back(local);
        unhide = consent;
        pw = password;
    });
    EXPECT_EQ(p->SelectItem(), klvItemHidden);
    EXPECT_EQ(cell("C1")->EntireColumn()->Hidden(), Variant(true));
    consent = true;
    EXPECT_EQ(p->SelectItem(), klvSelectOK);
    EXPECT_EQ(cell("C1")->EntireColumn()->Hidden(), Variant(false));
    EXPECT_EQ(asked, (std::vector<std::string>{"C5", "C5"}));

    // A hidden row, shown on consent.
    cell("A7")->EntireRow()->setHidden(true);
    auto row = rangePart("B7");
    row->AskToUnhide().connect([&](ObjectRef&, const std::string&, ObjectRef&, bool& unhide, std::string&) {
        unhide = true;
    });
    EXPECT_EQ(row->SelectItem(), klvSelectOK);
    EXPECT_EQ(cell("A7")->EntireRow()->Hidden(), Variant(false));
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, AHiddenRowOnAProtectedSheetNeedsThePassword)
{
    std::string password;
    cell("A9")->EntireRow()->setHidden(true);
    sheet->Protect("secret");
    auto r = rangePart("B9");
    r->AskToUnhide().connect([&](ObjectRef&, const std::string&, ObjectRef&, bool& unhide, std::string& pw) {
        unhide = true;
        pw = password;
    });
    if (trk::ignoreErrors([&] { cell("A9")->EntireRow()->setHidden(true); }) == 0)
        GTEST_SKIP() << "waits for the host to refuse row changes on a protected sheet";
    EXPECT_EQ(r->SelectItem(), klvCouldNotUnhide);
    password = "secret";
    EXPECT_EQ(r->SelectItem(), klvSelectOK);
    EXPECT_FALSE(sheet->ProtectContents());
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, SelectingOnHiddenSheets)
{
    auto hidden = addSheet();
    hidden->setName("Secret");
    sheet->Activate();
    hidden->setVisible(int32_t(xl::xlSheetVeryHidden));
    auto p = ModelPart::make(hidden->Range("A1"), "Range");
    p->AskToUnhide().connect([&](ObjectRef&, const std::string&, ObjectRef&, bool& unhide, std::string&) {
        unhide = true;
    });
    EXPECT_EQ(p->SelectItem(), klvSelectOK);
    EXPECT_EQ(hidden->Visible(), xl::xlSheetVisible);

    auto wb = chartBook(app);
    auto s = ModelPart::make(embeddedSeries(wb, "Back", "Chart 9"), "Series");
    std::vector<std::string> asked;
    bool consent = false;
    s->AskToUnhide().connect([&](ObjectRef& obj, const std::string& local, ObjectRef& container, bool& unhide,
                               std::string&) {
        EXPECT_EQ(obj, wb->Sheets()->Item(std::string("Back")));
        EXPECT_EQ(obj, container);
        asked.push_back(local);
        unhide = consent;
    });
    EXPECT_EQ(s->SelectItem(), klvItemHidden);
    consent = true;
    EXPECT_EQ(s->SelectItem(), klvSelectOK);
    EXPECT_EQ(asked, (std::vector<std::string>{"Back", "Back"}));
    EXPECT_EQ(app->Selection(), s->UnderlyingObject());
    EXPECT_TRUE(trap.reports.empty());
}

TEST_F(HostTest, RenamedSheetsAndChartsGiveAnAnswerNotAReport)
{
    auto wb = chartBook(app);
    auto s = ModelPart::make(embeddedSeries(wb, "Sales", "Chart 1"), "Series");
    auto g = ModelPart::make(chartSheetSeries(wb, "Graph"), "Series");
    wb->Worksheets()->Item(std::string("Sales"))->setName("Turnover");
    wb->Worksheets()->worksheet("Turnover")->ChartObjects(Variant("Chart 1"))->setName("Renamed");
    wb->Sheets()->Item(std::string("Graph"))->setName("Picture");
    EXPECT_EQ(s->Sheet(), nullptr);
    EXPECT_EQ(s->SelectItem(), klvSelectOK);
    EXPECT_EQ(g->SelectItem(), klvSelectOK);

    auto c = ModelPart::make(wb->Worksheets()->worksheet("Turnover")->Range("B2"), "Range");
    wb->Worksheets()->Item(std::string("Turnover"))->setName("Sales 2");
    EXPECT_EQ(c->SelectItem(), klvSelectOK);
    EXPECT_TRUE(trap.reports.empty());
}

// ---- The start item and the drill's result ---------------------------------------------------------------------

TEST_F(HostTest, TheDrillEngineBuildsTheStartItem)
{
    cell("A1")->setValue(Variant(1.0));
    cell("B1")->setFormula(Variant("=A1+1"));
    MainModule::setExcelApplication(nullptr);
    klv::test::TestDrill drill;
    drill.setStartUnderlyingObject(cell("B1"));
    EXPECT_EQ(MainModule::ExcelApplication(), app);
    EXPECT_EQ(drill.StartModelPart()->ObjectType(), "Range");
    EXPECT_EQ(errorOf([&] { drill.setStartUnderlyingObject(cell("A1")); }), engine_error::NoFormula);

    // A cyclic result is freed with its owner.
    cell("A1")->setFormula(Variant("=B1"));
    std::weak_ptr<ModelPart> a, b;
    {
        auto start = drill.StartModelPart();
        auto pa = drill.addPrecedent(*start, cell("A1"), "Range");
        auto pb = drill.addPrecedent(*pa, cell("B1"), "Range");
        pb->setDirectPrecedents(std::make_shared<ModelParts>());
        pb->DirectPrecedents()->AddExisting(pa);
        a = pa;
        b = pb;
        drill.setStartUnderlyingObject(cell("A1"));  // the next drill drops the last result
    }
    EXPECT_TRUE(a.expired());
    EXPECT_TRUE(b.expired());

    // A linked workbook that was opened goes to BooksOpened, with its password.
    auto ref = unresolvedPart("/data", "Prices.xlsx", "Sheet1", "A1");
    drill.add_linked_book(*ref, klvWNOOK, "pw");
    drill.add_linked_book(*unresolvedPart("/data", "Gone.xlsx", "Sheet1", "A1"), klvwnoNotFound, "");
    EXPECT_EQ(MainModule::BooksOpened()->Item(ref->WorkBookFullName())->Password(), "pw");
    EXPECT_EQ(MainModule::BooksNotOpened()->Count(), 1);
    EXPECT_TRUE(trap.reports.empty());
}
