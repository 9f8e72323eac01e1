// Pivot tables as GETPIVOTDATA reads them from files: the corpus's table written by
// another program, a small table in the form the spreadsheet program writes, and
// damaged definitions, caches and records.

#include "xlsx/test_package.h"
#include "crypt/file_error.h"
#include "xlsx/xlsx_reader.h"
#include "xlsx/zip_package.h"

#include "xl/application.h"
#include "xl/range.h"
#include "xl/sheets.h"
#include "xl/workbook.h"
#include "xl/workbooks.h"
#include "xl/worksheet.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

namespace xl::xlsx {
namespace {

namespace fs = std::filesystem;

const std::string kCorpus = fs::path(KELVOR_CORPUS_DIR).lexically_normal().string();
const std::string kNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string relationships(const std::string& type, const std::string& target)
{
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
           "Type=\"" + kRns + "/" + type + "\" Target=\"" + target + "\"/></Relationships>";
}

// Sales by region and product in rows (compact form), quarter and the two data fields
// in columns, year in the page area showing 2024 (the page field's first item, which
// is the cache's second value).
std::map<std::string, std::string> salesBook()
{
    auto parts = testing::minimalParts(
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Year</t></is></c>"
        "<c r=\"J1\"><f>RTD(\"vendor.quote\",,\"ACME\")</f><v>12.5</v></c>"
        "<c r=\"K1\"><f>GETPIVOTDATA(\"Sum of Amount\",$A$3,\"Region\",\"East\")</f><v>0</v></c></row>");
    parts["xl/worksheets/_rels/sheet1.xml.rels"] = relationships("pivotTable", "../pivotTables/pivotTable1.xml");
    parts["xl/pivotTables/_rels/pivotTable1.xml.rels"] =
        relationships("pivotCacheDefinition", "../pivotCache/pivotCacheDefinition1.xml");
    parts["xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels"] = relationships("pivotCacheRecords", "pivotCacheRecords1.xml");
    parts["xl/pivotCache/pivotCacheDefinition1.xml"] =
        "<pivotCacheDefinition xmlns=\"" + kNs + "\" xmlns:r=\"" + kRns + "\" r:id=\"rId1\" recordCount=\"6\">"
        "<cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:E7\" sheet=\"Data\"/></cacheSource><cacheFields count=\"5\">"
        "<cacheField name=\"Region\" numFmtId=\"0\"><sharedItems count=\"2\"><s v=\"East\"/><s v=\"West\"/></sharedItems></cacheField>"
        "<cacheField name=\"Product\" numFmtId=\"0\"><sharedItems count=\"2\"><s v=\"Apple\"/><s v=\"Pear\"/></sharedItems></cacheField>"
        "<cacheField name=\"Quarter\" numFmtId=\"0\"><sharedItems count=\"2\"><s v=\"Q1\"/><s v=\"Q2\"/></sharedItems></cacheField>"
        "<cacheField name=\"Year\" numFmtId=\"0\"><sharedItems containsNumber=\"1\" count=\"2\"><n v=\"2023\"/><n v=\"2024\"/></sharedItems></cacheField>"
        "<cacheField name=\"Amount\" numFmtId=\"0\"><sharedItems containsNumber=\"1\" minValue=\"3\" maxValue=\"1000\"/></cacheField>"
        "</cacheFields></pivotCacheDefinition>";
    parts["xl/pivotCache/pivotCacheRecords1.xml"] =
        "<pivotCacheRecords xmlns=\"" + kNs + "\" count=\"6\">"
        "<r><x v=\"0\"/><x v=\"0\"/><x v=\"0\"/><x v=\"1\"/><n v=\"10\"/></r>"
        "<r><x v=\"0\"/><x v=\"0\"/><x v=\"1\"/><x v=\"1\"/><n v=\"20\"/></r>"
        "<r><x v=\"0\"/><x v=\"1\"/><x v=\"0\"/><x v=\"1\"/><n v=\"5\"/></r>"
        "<r><x v=\"1\"/><x v=\"0\"/><x v=\"0\"/><x v=\"1\"/><n v=\"7\"/></r>"
        "<r><x v=\"1\"/><x v=\"1\"/><x v=\"1\"/><x v=\"1\"/><n v=\"3\"/></r>"
        "<r><x v=\"0\"/><x v=\"0\"/><x v=\"0\"/><x v=\"0\"/><n v=\"1000\"/></r>"
        "</pivotCacheRecords>";
    const std::string axisItems = "<items count=\"3\"><item x=\"0\"/><item x=\"1\"/><item t=\"default\"/></items>";
    parts["xl/pivotTables/pivotTable1.xml"] =
        "<pivotTableDefinition xmlns=\"" + kNs + "\" name=\"PivotTable1\" cacheId=\"1\" dataCaption=\"Values\" "
        "outline=\"1\" outlineData=\"1\" compact=\"1\" compactData=\"1\">"
        "<location ref=\"A3:G12\" firstHeaderRow=\"1\" firstDataRow=\"3\" firstDataCol=\"1\" rowPageCount=\"1\" colPageCount=\"1\"/>"
        "<pivotFields count=\"5\">"
        "<pivotField axis=\"axisRow\" showAll=\"0\">" + axisItems + "</pivotField>"
        "<pivotField axis=\"axisRow\" showAll=\"0\">" + axisItems + "</pivotField>"
        "<pivotField axis=\"axisCol\" showAll=\"0\">" + axisItems + "</pivotField>"
        "<pivotField axis=\"axisPage\" showAll=\"0\"><items count=\"3\"><item x=\"1\"/><item x=\"0\"/><item t=\"default\"/></items></pivotField>"
        "<pivotField dataField=\"1\" showAll=\"0\"/></pivotFields>"
        "<rowFields count=\"2\"><field x=\"0\"/><field x=\"1\"/></rowFields>"
        "<colFields count=\"2\"><field x=\"2\"/><field x=\"-2\"/></colFields>"
        "<pageFields count=\"1\"><pageField fld=\"3\" item=\"0\" hier=\"-1\"/></pageFields>"
        "<dataFields count=\"2\"><dataField name=\"Sum of Amount\" fld=\"4\" baseField=\"0\" baseItem=\"0\"/>"
        "<dataField name=\"Count of Amount\" fld=\"4\" subtotal=\"count\" baseField=\"0\" baseItem=\"0\"/></dataFields>"
        "</pivotTableDefinition>";
    return parts;
}

void replace(std::map<std::string, std::string>& parts, const std::string& part, const std::string& from,
             const std::string& to)
{
    auto& text = parts.at(part);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

class PivotFile : public ::testing::Test {
protected:
    // Opens the parts in the host and evaluates formulas on the table's sheet.
    WorksheetPtr open(const std::map<std::string, std::string>& parts)
    {
        const std::string path = (fs::temp_directory_path() / ("pivot_file_" + std::to_string(::getpid()) + "_" + std::to_string(++opened) + ".xlsx")).string();
        testing::writePackage(path, parts);
        auto wb = app->Workbooks()->Open(path, {}, true);
        fs::remove(path);
        return std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item(int32_t(1)));
    }
    ApplicationPtr app = Application::create();
    int opened = 0;
};

// The corpus table (written by another program, without the rendered rows' items):
// every value GETPIVOTDATA gives is the one the table shows in its cells.
TEST_F(PivotFile, TheCorpusTableGivesTheValuesItShows)
{
    auto wb = app->Workbooks()->Open(kCorpus + "/calc-made/model.xlsx", {}, true);
    auto model = std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item("Model"));
    for (int row = 18; row <= 21; ++row) {
        const std::string region = model->Range("H" + std::to_string(row))->Value2().toString();
        EXPECT_EQ(model->Evaluate("GETPIVOTDATA(\"Sales\",$H$17,\"Region\",\"" + region + "\")").toDouble(),
                  model->Range("I" + std::to_string(row))->Value2().toDouble())
            << region;
    }
    EXPECT_EQ(model->Evaluate("GETPIVOTDATA(\"Sales\",I20)").toDouble(), model->Range("I22")->Value2().toDouble());
    EXPECT_EQ(model->Evaluate("GETPIVOTDATA(\"Sales\",H17,\"Region\",\"Central\")").errorCode(), automation::xlerr::Ref);
    EXPECT_EQ(model->Evaluate("GETPIVOTDATA(\"Sales\",G17)").errorCode(), automation::xlerr::Ref);
}

TEST_F(PivotFile, ACompactTableWithColumnAndPageFields)
{
    auto sheet = open(salesBook());
    const struct {
        const char* formula;
        automation::Variant expected;
    } cases[] = {
        {"GETPIVOTDATA(\"Sum of Amount\",A3)", 45.0},
        {"GETPIVOTDATA(\"Count of Amount\",$G$12)", 5.0},
        {"GETPIVOTDATA(\"Sum of Amount\",A1,\"Region\",\"East\")", 35.0},  // the page field's cell belongs to the table
        {"GETPIVOTDATA(\"Sum of Amount\",A3,\"Region\",\"East\",\"Product\",\"Apple\")", 30.0},
        {"GETPIVOTDATA(\"Sum of Amount\",A3,\"Region\",\"East\",\"Product\",\"Apple\",\"Quarter\",\"Q1\")", 10.0},
        {"GETPIVOTDATA(\"Sum of Amount\",A3,\"Quarter\",\"Q1\")", 22.0},
        {"GETPIVOTDATA(\"Count of Amount\",A3,\"Region\",\"East\",\"Quarter\",\"Q2\")", 1.0},
        {"GETPIVOTDATA(\"Sum of Amount\",A3,\"Year\",2024,\"Region\",\"West\")", 10.0},
        {"GETPIVOTDATA(\"Sum of Amount\",A3,\"Year\",2023)", automation::Variant::error(automation::xlerr::Ref)},
        {"GETPIVOTDATA(\"Sum of Amount\",A3,\"Region\",\"West\",\"Product\",\"Apple\",\"Quarter\",\"Q2\")",
         automation::Variant::error(automation::xlerr::Ref)},
        {"GETPIVOTDATA(\"Sum of Amount\",H3)", automation::Variant::error(automation::xlerr::Ref)},
    };
    for (const auto& c : cases) {
        const auto v = sheet->Evaluate(c.formula);
        if (c.expected.isError())
            EXPECT_EQ(v.errorCode(), c.expected.errorCode()) << c.formula;
        else
            EXPECT_EQ(v.toDouble(), c.expected.toDouble()) << c.formula;
    }
}

// Formula cells keep the values they were saved with until recalculated: then RTD,
// whose server cannot start here, gives #N/A, and GETPIVOTDATA the table's value.
TEST_F(PivotFile, SavedValuesStayUntilTheBookIsRecalculated)
{
    auto sheet = open(salesBook());
    EXPECT_EQ(sheet->Range("J1")->Value2().toDouble(), 12.5);
    EXPECT_EQ(sheet->Range("K1")->Value2().toDouble(), 0);
    app->CalculateFull();
    EXPECT_EQ(sheet->Range("J1")->Value2().errorCode(), automation::xlerr::NA);
    EXPECT_EQ(sheet->Range("K1")->Value2().toDouble(), 35);
}

// What the host does not work out gives #N/A, not a number the table would not show.
TEST_F(PivotFile, TablesWhoseValuesAreNotWorkedOutGiveNotAvailable)
{
    const std::string def = "xl/pivotTables/pivotTable1.xml", cacheDef = "xl/pivotCache/pivotCacheDefinition1.xml";
    const struct {
        const char* what;
        std::function<void(std::map<std::string, std::string>&)> change;
    } cases[] = {
        {"shown as a percentage", [&](auto& p) { replace(p, def, "fld=\"4\" baseField", "fld=\"4\" showDataAs=\"percentOfTotal\" baseField"); }},
        {"no records kept", [&](auto& p) { replace(p, cacheDef, "recordCount=", "saveData=\"0\" recordCount="); }},
        {"records part missing", [&](auto& p) { p.erase("xl/pivotCache/pivotCacheRecords1.xml"); }},
        {"no cache at all", [&](auto& p) { p.erase("xl/pivotTables/_rels/pivotTable1.xml.rels"); }},
        {"a grouped row field", [&](auto& p) { replace(p, cacheDef, "</sharedItems></cacheField><cacheField name=\"Product\"",
                                                       "</sharedItems><fieldGroup base=\"0\"/></cacheField><cacheField name=\"Product\""); }},
        {"a value filter", [&](auto& p) { replace(p, def, "</pivotTableDefinition>", "<filters count=\"1\"><filter fld=\"0\" type=\"valueGreaterThan\" evalOrder=\"-1\" id=\"1\" iMeasureFld=\"0\"/></filters></pivotTableDefinition>"); }},
    };
    for (const auto& c : cases) {
        auto parts = salesBook();
        c.change(parts);
        auto sheet = open(parts);
        EXPECT_EQ(sheet->Evaluate("GETPIVOTDATA(\"Sum of Amount\",A3)").errorCode(), automation::xlerr::NA) << c.what;
    }
}

TEST(PivotReader, RefusesDamagedDefinitionsCachesAndRecords)
{
    const std::string def = "xl/pivotTables/pivotTable1.xml", cacheDef = "xl/pivotCache/pivotCacheDefinition1.xml",
                      records = "xl/pivotCache/pivotCacheRecords1.xml";
    const struct {
        std::string part, from, to, error;
    } cases[] = {
        {def, "<field x=\"1\"/>", "<field x=\"9\"/>",
         "pivot table 'PivotTable1' (part 'xl/pivotTables/pivotTable1.xml') names a row or column field that its cache does not have"},
        {def, "<dataField name=\"Sum of Amount\" fld=\"4\"", "<dataField name=\"Sum of Amount\" fld=\"-1\"", "names a data field that its cache does not have"},
        {def, "<item x=\"1\"/><item x=\"0\"/>", "<item x=\"7\"/><item x=\"0\"/>", "names an item of field 'Year' that its cache does not have"},
        {def, "item=\"0\" hier", "item=\"5\" hier", "shows an item of page field 'Year' that the field does not have"},
        {def, "<pivotField dataField=\"1\" showAll=\"0\"/>", "", "has 4 fields for a cache of 5"},
        {def, "subtotal=\"count\"", "subtotal=\"median\"", "sums a data field by an unknown function ('median')"},
        {records, "<n v=\"20\"/>", "<n v=\"20\"/><n v=\"1\"/>", "record 2 of part 'xl/pivotCache/pivotCacheRecords1.xml' has more values than its cache has fields"},
        {records, "<n v=\"20\"/>", "", "record 2 of part 'xl/pivotCache/pivotCacheRecords1.xml' has 4 values for 5 fields"},
        {records, "<r><x v=\"1\"/>", "<r><x v=\"5\"/>", "names item 5 of field 'Region', which has 2"},
        {records, "<n v=\"20\"/>", "<n v=\"twenty\"/>", "holds a number that does not read ('twenty')"},
        {cacheDef, "<n v=\"2023\"/>", "<d v=\"yesterday\"/>", "part 'xl/pivotCache/pivotCacheDefinition1.xml' holds a date that does not read ('yesterday')"},
        {records, "<n v=\"20\"/>", "<q v=\"20\"/>", "holds a value of unknown kind <q>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto parts = salesBook();
        replace(parts, c.part, c.from, c.to);
        ZipPackage pkg(testing::packageBytes(parts), "damaged.xlsx");
        XlsxReader reader(pkg, "/tmp");
        try {
            reader.readStructure();
            ADD_FAILURE() << "opened";
        } catch (const XlsxError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("'damaged.xlsx': ", 0), 0u) << message;
            EXPECT_NE(message.find(c.error), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace xl::xlsx
