// A book opened and saved again loses none of its cells: the cells of array formulas
// and spilled blocks are written with their values wherever they lie, the marks a file
// gave cells (a dynamic array's, a picture's) are kept until the cell changes, and a
// number no cell can hold is refused rather than written.

#include "xlsx/test_package.h"
#include "xlsx/xml_part.h"
#include "xlsx/zip_package.h"

#include "xl/application.h"
#include "xl/range.h"
#include "xl/sheets.h"
#include "xl/workbook.h"
#include "xl/workbooks.h"
#include "xl/worksheet.h"

#include <automation/error.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <limits>
#include <map>

namespace xl::xlsx {
namespace {

namespace fs = std::filesystem;

struct SaveCells : ::testing::Test {
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("save_cells_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The <c> elements of the saved sheet, by reference, as written.
    static std::map<std::string, std::string> savedCells(const std::string& path)
    {
        pugi::xml_document doc;
        parseXml(doc, ZipPackage::openFile(path)->read("xl/worksheets/sheet1.xml"), "sheet1");
        std::map<std::string, std::string> out;
        for (auto c : doc.select_nodes("//*[local-name()='c']")) {
            std::ostringstream os;
            c.node().print(os, "", pugi::format_raw);
            out[c.node().attribute("r").value()] = os.str();
        }
        return out;
    }

    fs::path dir;
};

// A spilling formula whose block lies in columns that hold nothing else, a legacy array
// formula, and a picture in a cell: every cell comes back, the markers with them.
TEST_F(SaveCells, ArrayAndSpilledBlocksKeepEveryCellAndTheirMarkers)
{
    auto parts = testing::minimalParts(
        "<row r=\"1\"><c r=\"A1\"><v>3</v></c><c r=\"BM1\" cm=\"1\"><f t=\"array\" ref=\"BM1:BO3\">_xlfn.SEQUENCE(3,3)</f>"
        "<v>1</v></c><c r=\"BN1\"><v>2</v></c><c r=\"BO1\"><v>3</v></c>"
        "<c r=\"BQ1\"><f t=\"array\" ref=\"BQ1:BQ2\">A1:A2*2</f><v>6</v></c><c r=\"BS1\" t=\"e\" vm=\"1\"><v>#VALUE!</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>4</v></c><c r=\"BM2\"><v>4</v></c><c r=\"BN2\"><v>5</v></c><c r=\"BO2\"><v>6</v></c>"
        "<c r=\"BQ2\"><v>8</v></c></row>"
        "<row r=\"3\"><c r=\"BM3\"><v>7</v></c><c r=\"BN3\"><v>8</v></c><c r=\"BO3\"><v>9</v></c></row>");
    // The records the markers point at, carried over as they are.
    parts["xl/metadata.xml"] = "<metadata xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
    const std::string source = (dir / "spill.xlsx").string();
    testing::writePackage(source, parts);

    auto app = Application::create();
    auto wb = app->Workbooks()->Open(source);
    const std::string saved = (dir / "saved.xlsx").string();
    wb->SaveCopyAs(saved);
    auto cells = savedCells(saved);
    for (const char* ref : {"BM1", "BN1", "BO1", "BM2", "BN2", "BO2", "BM3", "BN3", "BO3", "BQ1", "BQ2", "BS1"})
        EXPECT_TRUE(cells.count(ref)) << ref << " lost";
    EXPECT_NE(cells["BM1"].find("cm=\"1\""), std::string::npos) << cells["BM1"];
    EXPECT_NE(cells["BM1"].find("<f t=\"array\" ref=\"BM1:BO3\">_xlfn.SEQUENCE(3,3)</f>"), std::string::npos)
        << cells["BM1"];
    EXPECT_NE(cells["BO3"].find("<v>9</v>"), std::string::npos) << cells["BO3"];
    EXPECT_NE(cells["BQ2"].find("<v>8</v>"), std::string::npos) << cells["BQ2"];
    EXPECT_EQ(cells["BQ1"].find("cm="), std::string::npos) << cells["BQ1"];  // a fixed array stays one
    EXPECT_NE(cells["BS1"].find("vm=\"1\""), std::string::npos) << cells["BS1"];
    EXPECT_EQ(ZipPackage::openFile(saved)->read("xl/metadata.xml"), parts["xl/metadata.xml"]);

    // A cell the user writes is the user's: the file's marker on it goes.
    auto sheet = std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
    sheet->Range("BS1")->setValue(automation::Variant(5.0));
    wb->SaveCopyAs(saved);
    cells = savedCells(saved);
    EXPECT_EQ(cells["BS1"].find("vm="), std::string::npos) << cells["BS1"];
    EXPECT_NE(cells["BM1"].find("cm=\"1\""), std::string::npos) << cells["BM1"];
}

// A number that is not a number (or an infinity) has no form in a file: the save says
// which cell holds it and writes nothing.
TEST_F(SaveCells, ANumberThatIsNotFiniteIsRefused)
{
    auto app = Application::create();
    auto wb = app->Workbooks()->Add();
    auto sheet = std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        sheet->Range("B2")->setValue(automation::Variant(bad));
        const std::string target = (dir / "bad.xlsx").string();
        try {
            wb->SaveAs(target);
            ADD_FAILURE() << "saved";
        } catch (const automation::AutomationError& e) {
            EXPECT_NE(e.description().find("cell B2 holds a number that is not finite"), std::string::npos)
                << e.description();
        }
        EXPECT_FALSE(fs::exists(target));
    }
}

}  // namespace
}  // namespace xl::xlsx
