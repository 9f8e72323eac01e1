// Saves that must not write a file other programs refuse, nor replace what may not be
// replaced, nor lose what formulas read or the charts made, nor speak of opening when
// they fail.

#include "xlsx/test_package.h"
#include "xlsx/zip_package.h"

#include "xl/application.h"
#include "xl/chart.h"
#include "xl/chart_object.h"
#include "xl/chart_objects.h"
#include "xl/range.h"
#include "xl/series.h"
#include "xl/series_collection.h"
#include "xl/sheets.h"
#include "xl/workbook.h"
#include "xl/workbooks.h"
#include "xl/worksheet.h"

#include <automation/error.h>

#include <expat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace xl::xlsx {
namespace {

namespace fs = std::filesystem;

class SaveFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("xlsx_save_faults_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        app = Application::create();
    }
    void TearDown() override
    {
        app.reset();
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
    ApplicationPtr app;
};

// Expat, unlike a tolerant reader, refuses a doubled attribute as XML does.
std::string xmlError(const std::string& text)
{
    XML_Parser p = XML_ParserCreate(nullptr);
    std::string error;
    if (XML_Parse(p, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_ERROR)
        error = std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at line " + std::to_string(XML_GetCurrentLineNumber(p));
    XML_ParserFree(p);
    return error;
}

// Every part of the file is well-formed XML.
void expectWellFormed(const std::string& file)
{
    auto pkg = ZipPackage::openFile(file);
    for (const auto& e : pkg->entries())
        EXPECT_EQ(xmlError(pkg->read(e.name)), "") << e.name;
}

// A workbook in the strict form names its parts' namespaces differently; saving it
// must still give well-formed parts (its relationships prefix was declared twice).
TEST_F(SaveFaults, AStrictWorkbookSavesAsWellFormedXml)
{
    auto parts = testing::minimalParts("<row r=\"1\"><c r=\"A1\"><v>4</v></c></row>");
    auto strict = [](std::string& text) {
        for (auto [from, to] : {std::pair<std::string, std::string>{"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                                                                    "http://purl.oclc.org/ooxml/spreadsheetml/main"},
                                {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                                 "http://purl.oclc.org/ooxml/officeDocument/relationships"}})
            for (std::size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, from.size(), to);
    };
    for (auto& [name, text] : parts)
        strict(text);
    const std::string source = path("strict.xlsx"), copy = path("copy.xlsx");
    testing::writePackage(source, parts);
    auto wb = app->Workbooks()->Open(source);
    wb->Worksheets()->worksheet(1)->Range("B1")->setFormula(automation::Variant(std::string("=A1*2")));
    wb->SaveCopyAs(copy);
    expectWellFormed(copy);
    auto again = app->Workbooks()->Open(copy);
    EXPECT_EQ(again->Worksheets()->worksheet(1)->Range("B1")->Value(), automation::Variant(8.0));
}

// Saving onto a read-only file is refused with the permission error, and the file
// keeps its content and its mode.
TEST_F(SaveFaults, ReadOnlyTargetIsRefusedWithPermissionDenied)
{
    auto wb = app->Workbooks()->Add();
    wb->Worksheets()->worksheet(1)->Range("A1")->setValue(automation::Variant(1.0));
    const std::string target = path("locked.xlsx");
    std::ofstream(target) << "previous";
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try {
        wb->SaveAs(target);
        ADD_FAILURE() << "saved";
    } catch (const automation::AutomationError& e) {
        EXPECT_EQ(e.number(), automation::err::PermissionDenied);
        EXPECT_NE(e.description().find("locked.xlsx"), std::string::npos) << e.description();
    }
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none);
}

// A formula typed to read another open book is saved with a link to that book (its
// cells' values kept), beside the links the book had already: read again, it reads
// the book, also while the book is closed.
TEST_F(SaveFaults, FormulasTypedToReadAnotherOpenBookKeepTheirLinks)
{
    auto prices = app->Workbooks()->Add();
    auto list = prices->Worksheets()->worksheet(1);
    list->setName("Prices");
    list->Range("B2")->setValue(4.5);
    prices->SaveAs(path("prices.xlsx"));
    auto rates = app->Workbooks()->Add();
    rates->Worksheets()->worksheet(1)->Range("A1")->setValue(0.25);
    rates->SaveAs(path("rates.xlsx"));

    // A new book whose typed formulas read both.
    auto model = app->Workbooks()->Add();
    auto sheet = model->Worksheets()->worksheet(1);
    sheet->Range("A1")->setFormula("=[rates.xlsx]Sheet1!$A$1");
    sheet->Range("A2")->setFormula("=[prices.xlsx]Prices!B2*2");
    sheet->Range("A3")->setFormula("=A2+[rates.xlsx]Sheet1!A1");
    model->SaveAs(path("model.xlsx"));
    model->SaveAs(path("model.xlsx"));  // a second save names the same links
    model->Close(false);
    prices->Close(false);
    rates->Close(false);

    auto again = app->Workbooks()->Open(path("model.xlsx"));
    auto cells = again->Worksheets()->worksheet(1);
    EXPECT_EQ(cells->Range("A2")->Formula().toString(), "='" + path("[prices.xlsx]Prices") + "'!B2*2");
    EXPECT_EQ(cells->Range("A3")->Formula().toString(), "=A2+'" + path("[rates.xlsx]Sheet1") + "'!A1");
    // Recalculated from the links' kept values, with the books closed.
    app->CalculateFull();
    EXPECT_EQ(cells->Range("A1")->Value2().toDouble(), 0.25);
    EXPECT_EQ(cells->Range("A2")->Value2().toDouble(), 9.0);
    EXPECT_EQ(cells->Range("A3")->Value2().toDouble(), 9.25);
    auto links = again->LinkSources();
    ASSERT_TRUE(links.isArray());
    EXPECT_EQ(links.array().count(), 2);
}

// Charts made in the host (on a new sheet, and a chart sheet) are saved with their
// series, and read again as they were made.
TEST_F(SaveFaults, ChartsMadeInTheHostAreSavedWithTheirSeries)
{
    auto book = app->Workbooks()->Add();
    auto sheet = book->Worksheets()->worksheet(1);
    sheet->setName("History");
    for (int32_t r = 2; r <= 4; ++r) {
        sheet->Cells(r, 1)->setValue("Region " + std::to_string(r));
        sheet->Cells(r, 2)->setValue(double(r * 100));
        sheet->Cells(r, 3)->setValue(double(r * 90));
    }
    auto chart = sheet->ChartObjects()->Add(200, 10, 360, 216)->Chart();
    const std::string first = "=SERIES(History!$B$1,History!$A$2:$A$4,History!$B$2:$B$4,1)";
    const std::string second = "=SERIES(History!$C$1,History!$A$2:$A$4,History!$C$2:$C$4,2)";
    chart->SeriesCollection()->NewSeries()->setFormula(first);
    chart->SeriesCollection()->NewSeries()->setFormula(second);
    // And a chart sheet of its own.
    auto chartSheet = std::dynamic_pointer_cast<Chart>(book->Charts()->Add());
    ASSERT_TRUE(chartSheet);
    chartSheet->setName("Totals");
    chartSheet->SeriesCollection()->NewSeries()->setFormula(second);
    book->SaveAs(path("charted.xlsx"));
    expectWellFormed(path("charted.xlsx"));
    book->Close(false);

    auto again = app->Workbooks()->Open(path("charted.xlsx"));
    auto objects = again->Worksheets()->worksheet(1)->ChartObjects();
    ASSERT_EQ(objects->Count(), 1);
    auto series = objects->Item(1)->Chart()->SeriesCollection();
    ASSERT_EQ(series->Count(), 2);
    EXPECT_EQ(series->Item(1)->Formula(), first);
    EXPECT_EQ(series->Item(2)->Formula(), second);
    auto totals = std::dynamic_pointer_cast<Chart>(again->Sheets()->Item("Totals"));
    ASSERT_TRUE(totals);
    ASSERT_EQ(totals->SeriesCollection()->Count(), 1);
    EXPECT_EQ(totals->SeriesCollection()->Item(1)->Formula(), second);
}

}  // namespace
}  // namespace xl::xlsx
