// A workbook opened and saved again keeps its formulas as the file wrote them: the
// "_xlfn." of newer functions, whether or not the host knows them (and none where the
// file gave none), the "_xlpm." of LET and LAMBDA names and the "[0]!" of the book's own
// names, in cells and in defined names.

#include "xlsx/test_package.h"
#include "xlsx/xml_part.h"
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
#include <vector>

namespace xl::xlsx {
namespace {

namespace fs = std::filesystem;

const char* const kFormulas[] = {
    "_xlfn.LAMBDA(_xlpm.x,SUM(_xlpm.x))(A1:A3)",
    "_xlfn.BYCOL(A1:C3,_xlfn.LAMBDA(_xlpm.c,SUM(_xlpm.c)))",
    "_xlfn.BYROW(A1:C3,_xlfn.LAMBDA(_xlpm.r,MAX(_xlpm.r)))",
    "_xlfn.MAKEARRAY(2,2,_xlfn.LAMBDA(_xlpm.r,_xlpm.c,_xlpm.r*_xlpm.c))",
    "_xlfn.MAP(A1:A3,_xlfn.LAMBDA(_xlpm.v,_xlfn.REDUCE(0,B1:B3,_xlfn.LAMBDA(_xlpm.a,_xlpm.b,_xlpm.a+_xlpm.b*_xlpm.v))))",
    "_xlfn.SCAN(0,A1:A3,_xlfn.LAMBDA(_xlpm.acc,_xlpm.v,_xlpm.acc+_xlpm.v))",
    "_xlfn.LET(_xlpm.f,_xlfn.LAMBDA(_xlpm.n,_xlpm.n*2),_xlpm.f(A1))",
    "_xlfn.PIVOTBY(A1:A3,B1:B3,C1:C3,SUM)",
    "_xlfn.GROUPBY(A1:A3,C1:C3,_xlfn.PERCENTOF)",
    "_xlfn.REGEXTEST(A1,\"[0-9]+\")+_xlfn.REGEXEXTRACT(A1,\"x\")&_xlfn.REGEXREPLACE(A1,\"a\",\"b\")",
    "SUM(_xlfn.TRIMRANGE(A1:C9))",
    // Functions the host does not know, or knows by another table, as the file wrote them.
    "_xlfn.ENCODEURL(\"a b\")",
    "_xlfn.DISPIMG(\"ID_9F\",1)",
    "_xlfn._xlws.PY(0,1,A1)",
    "_xlfn.SOMENEWFN(_xlpm.q)",
    "ECMA.CEILING(B2,2)",
    // A name of the book itself beside a sheet's name of the same name.
    "[0]!Rate*10",
};
const char* const kNameFormula = "_xlfn.LAMBDA(_xlpm.price,_xlpm.rate,_xlpm.price*(1+_xlpm.rate))";
const char* const kNewerNameFormula = "_xlfn.SOMENEWFN(Sheet1!$A$1)";

std::string xmlText(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += c == '&' ? std::string("&amp;") : c == '"' ? std::string("&quot;") : std::string(1, c);
    return out;
}

TEST(FormulaPrefixSave, OpenAndSaveKeepsEveryFormulaAsWritten)
{
    const fs::path dir = fs::temp_directory_path() / ("formula_prefix_save_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string cells;
    int row = 1;
    for (const char* f : kFormulas)
        cells += "<row r=\"" + std::to_string(row) + "\"><c r=\"E" + std::to_string(row) + "\"><f>" + xmlText(f) +
                 "</f><v>0</v></c></row>", ++row;
    const std::string names = std::string("<definedNames><definedName name=\"WithTax\">") + kNameFormula +
                              "</definedName><definedName name=\"Newer\">" + kNewerNameFormula +
                              "</definedName><definedName name=\"Rate\">Sheet1!$A$1</definedName>"
                              "<definedName name=\"Rate\" localSheetId=\"0\">Sheet1!$B$1</definedName></definedNames>";
    const std::string source = (dir / "lambdas.xlsx").string();
    testing::writePackage(source, testing::minimalParts(cells, names));

    auto app = Application::create();
    auto wb = app->Workbooks()->Open(source);
    const std::string saved = (dir / "saved.xlsx").string();
    wb->SaveAs(saved);

    auto pkg = ZipPackage::openFile(saved);
    pugi::xml_document sheetDoc, bookDoc;
    parseXml(sheetDoc, pkg->read("xl/worksheets/sheet1.xml"), "sheet");
    parseXml(bookDoc, pkg->read("xl/workbook.xml"), "wb");
    std::vector<std::string> written;
    for (auto f : sheetDoc.select_nodes("//*[local-name()='f']"))
        written.push_back(f.node().text().get());
    ASSERT_EQ(written.size(), std::size(kFormulas));
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(written[i], kFormulas[i]);
    auto name = bookDoc.select_node("//*[local-name()='definedName'][@name='WithTax']");
    ASSERT_TRUE(name);
    EXPECT_EQ(std::string(name.node().text().get()), kNameFormula);
    auto newer = bookDoc.select_node("//*[local-name()='definedName'][@name='Newer']");
    ASSERT_TRUE(newer);
    EXPECT_EQ(std::string(newer.node().text().get()), kNewerNameFormula);
    fs::remove_all(dir);
}

// The book's own name read past a sheet's of the same name: 10 before the save and after
// it, recalculated.
TEST(FormulaPrefixSave, ABookLevelNameKeepsItsQualifier)
{
    const fs::path dir = fs::temp_directory_path() / ("formula_prefix_rate_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string source = (dir / "rate.xlsx").string();
    testing::writePackage(source, testing::minimalParts(
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><f>[0]!Rate*10</f><v>10</v></c><c r=\"B2\"><f>Rate*10</f><v>20</v></c></row>",
        "<definedNames><definedName name=\"Rate\">Sheet1!$A$1</definedName>"
        "<definedName name=\"Rate\" localSheetId=\"0\">Sheet1!$B$1</definedName></definedNames>"));
    const std::string saved = (dir / "saved.xlsx").string();
    {
        auto app = Application::create();
        auto wb = app->Workbooks()->Open(source);
        app->CalculateFull();
        auto sheet = std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
        EXPECT_EQ(sheet->Range("A2")->Value2().toDouble(), 10);
        wb->SaveAs(saved);
    }
    auto app = Application::create();
    auto wb = app->Workbooks()->Open(saved);
    app->CalculateFull();
    auto sheet = std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
    EXPECT_EQ(sheet->Range("A2")->Value2().toDouble(), 10);
    EXPECT_EQ(sheet->Range("B2")->Value2().toDouble(), 20);
    EXPECT_EQ(sheet->Range("A2")->Formula().toString(), "=saved.xlsx!Rate*10");  // as the program shows it
    EXPECT_NE(ZipPackage::openFile(saved)->read("xl/worksheets/sheet1.xml").find("<f>[0]!Rate*10</f>"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace xl::xlsx
