/*
 * Tests XlsxReader end to end against whole packages. The read() helper opens a file, calls
 * readStructure and then readCells, which is the order every test keeps, and feeds the cells to a
 * RecordingSink that stores each cell and each row's hidden flag by sheet position. Corpus tests
 * read real files and check the reader's findings either against a plain pugixml reading of the
 * same parts or against known values. Synthetic tests build minimal packages, on disk or in
 * memory, to cover shared formulas, refused damaged or unsavable parts, large streamed sheets, a
 * failing sink and sheet-name rules.
 */
#include "xlsx/xlsx_reader.h"

#include "xlsx/opc.h"
#include "xlsx/test_package.h"
#include "crypt/file_error.h"
#include "xlsx/xml_part.h"
#include "xlsx/zip_package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace xl::xlsx {
namespace {

// Normalised so that expected paths built by concatenation, as in the external link check, compare
// equal as text with the path the reader resolves from the file's folder.
const std::string kCorpus = std::filesystem::path(KELVOR_CORPUS_DIR).lexically_normal().string();

// One streamed cell kept after the callback; formula and text are built into owned strings from
// the SheetCell's fields.
struct Recorded {
    std::string formula;
    SheetCell::Type type;
    double number = 0;
    std::string text;
};

// Cells are keyed by (sheet position, row, column), so a second cell at the same place overwrites
// the first. Of each row only the hidden flag is kept; the height and the last argument are
// ignored.
struct RecordingSink : CellSink {
    std::map<std::tuple<int32_t, int32_t, int32_t>, Recorded> cells;
    std::map<std::pair<int32_t, int32_t>, bool> hiddenRows;
    void cell(int32_t sheet, const SheetCell& c) override
    {
        cells[{sheet, c.row, c.col}] = {std::string(c.formula), c.type, c.number, std::string(c.text)};
    }
    void row(int32_t sheet, int32_t row, bool hidden, std::optional<double>, std::string_view) override
    {
        hiddenRows[{sheet, row}] = hidden;
    }
};

// The reader holds a reference to the package, so pkg is declared first: members are destroyed in
// reverse order, which removes the reader before the package it refers to.
struct ReadBook {
    std::unique_ptr<ZipPackage> pkg;
    std::unique_ptr<XlsxReader> reader;
    RecordingSink sink;
};

// The book folder passed to the reader is the file's parent directory, so relative external link
// targets resolve next to the file, as the model test checks.
std::unique_ptr<ReadBook> read(const std::string& path)
{
    auto b = std::make_unique<ReadBook>();
    b->pkg = ZipPackage::openFile(path);
    b->reader = std::make_unique<XlsxReader>(*b->pkg, std::filesystem::path(path).parent_path().string());
    b->reader->readStructure();
    b->reader->readCells(b->sink);
    return b;
}

// Every corpus file opens, and what the streaming reader found agrees with a plain
// DOM reading of the same parts: formulas and numbers of cells, names, series.
TEST(XlsxReaderCorpus, EveryFileReadsAndAgreesWithItsXml)
{
    // Totals across the corpus, checked against lower bounds at the end so the per-file
    // comparisons cannot pass by finding nothing.
    int files = 0, formulas = 0, series = 0, names = 0;
    // Only the folder's top level is scanned and only .xlsx files count.
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus + "/excel-made")) {
        if (entry.path().extension() != ".xlsx")
            continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        std::unique_ptr<ReadBook> b;
        // An ASSERT here ends the whole test at the first file that fails to read, not just this
        // file.
        ASSERT_NO_THROW(b = read(entry.path().string()));
        const auto& content = b->reader->content();
        // Names.
        pugi::xml_document wb;
        parseXml(wb, b->pkg->read(b->reader->workbookPart()), "wb");
        // Names are counted straight from the workbook part's definedNames; the reader must keep
        // each one, duplicates included.
        std::size_t nameCount = 0;
        forEachChild(child(wb.document_element(), "definedNames"), "definedName", [&](const pugi::xml_node&) { ++nameCount; });
        EXPECT_EQ(content.names.size(), nameCount);
        names += static_cast<int>(nameCount);
        for (std::size_t s = 0; s < content.sheets.size(); ++s) {
            const auto& sheet = content.sheets[s];
            // Only worksheets have cell data to compare. The position s in content.sheets is the
            // sheet number the sink was given.
            if (sheet.kind != SheetKind::Worksheet)
                continue;
            pugi::xml_document doc;
            parseXml(doc, b->pkg->read(sheet.part), sheet.part);
            forEachChild(child(doc.document_element(), "sheetData"), "row", [&](const pugi::xml_node& row) {
                forEachChild(row, "c", [&](const pugi::xml_node& c) {
                    CellRef ref;
                    ASSERT_TRUE(parseCellRef(attr(c, "r").value(), ref));
                    const auto it = b->sink.cells.find({static_cast<int32_t>(s), ref.row, ref.col});
                    const pugi::xml_node f = child(c, "f");
                    const std::string t = attr(c, "t").value();
                    // Shared formulas are skipped, both the master and its followers, because the
                    // reader rewrites their text per cell; every other non-empty formula must
                    // arrive exactly as written.
                    if (f && std::string_view(attr(f, "t").value()) != "shared" && *f.text().get()) {
                        ASSERT_NE(it, b->sink.cells.end()) << attr(c, "r").value();
                        EXPECT_EQ(it->second.formula, f.text().get());
                        ++formulas;
                    }
                    // A cell with no type or type "n" that has a value must arrive with exactly
                    // that number, cached results of formula cells included.
                    if ((t.empty() || t == "n") && child(c, "v")) {
                        ASSERT_NE(it, b->sink.cells.end());
                        EXPECT_EQ(it->second.number, parseDouble(child(c, "v").text().get()).value());
                    }
                });
            });
            // Series of the sheet's charts.
            std::size_t seriesFound = 0, seriesInParts = 0;
            for (const auto& chart : sheet.charts) {
                seriesFound += chart.series.size();
                pugi::xml_document cd;
                parseXml(cd, b->pkg->read(chart.part), chart.part);
                // Series are counted at any depth by local name, so the check holds whatever
                // namespace prefix the chart part uses.
                for (pugi::xpath_node ser : cd.select_nodes("//*[local-name()='ser']")) {
                    (void)ser;
                    ++seriesInParts;
                }
            }
            EXPECT_EQ(seriesFound, seriesInParts);
            series += static_cast<int>(seriesFound);
        }
    }
    // An exact count, so a corpus file that goes missing or is added fails here rather than
    // silently shrinking or growing the coverage.
    EXPECT_EQ(files, 988);
    EXPECT_GT(formulas, 100);
    EXPECT_GT(series, 500);
    EXPECT_GT(names, 30);
}

TEST(XlsxReaderCorpus, DateSystemAndNumberFormats)
{
    // Despite its name, the first file is expected to use the 1900 date system; only the second
    // sets 1904.
    EXPECT_FALSE(read(kCorpus + "/excel-made/date_1904_01.xlsx")->reader->content().date1904);
    EXPECT_TRUE(read(kCorpus + "/excel-made/date_1904_02.xlsx")->reader->content().date1904);
    auto d = read(kCorpus + "/excel-made/default_date_format01.xlsx");
    bool anyDate = false;
    // A style counts as a date format when its format code contains "yy".
    for (const auto& st : d->reader->content().styles)
        anyDate |= st.numberFormat.find("yy") != std::string::npos;
    EXPECT_TRUE(anyDate);
}

// Tables are read with the sheet that holds them: display name, place, header and
// totals rows, column names.
TEST(XlsxReaderCorpus, TablesAreReadWithTheirSheet)
{
    auto b = read(kCorpus + "/excel-made/table36.xlsx");
    const auto& tables = b->reader->content().sheets.at(0).tables;
    ASSERT_EQ(tables.size(), 1u);
    const auto& t = tables[0];
    EXPECT_EQ(t.name, "Table1");
    // Coordinates are one-based, so the table spans C3:F14: twelve rows, one of them the header
    // and one the totals.
    EXPECT_EQ(t.ref.first.row, 3);
    EXPECT_EQ(t.ref.first.col, 3);
    EXPECT_EQ(t.ref.last.row, 14);
    EXPECT_EQ(t.ref.last.col, 6);
    EXPECT_EQ(t.headerRows, 1);
    EXPECT_EQ(t.totalsRows, 1);
    EXPECT_EQ(t.columns, (std::vector<std::string>{"Column1", "Column2", "Column3", "Column4"}));
}

TEST(XlsxReaderModel, ReadsTheCalcModelAsItsReadmeDescribes)
{
    auto b = read(kCorpus + "/calc-made/model.xlsx");
    const auto& c = b->reader->content();
    ASSERT_EQ(c.sheets.size(), 3u);
    EXPECT_EQ(c.sheets[0].name, "Model");
    EXPECT_EQ(c.sheets[2].name, "Hidden Calc");
    EXPECT_EQ(c.sheets[2].state, xlSheetHidden);
    // Hidden row 4 and column C of Model.
    EXPECT_TRUE((b->sink.hiddenRows[{0, 4}]));
    ASSERT_FALSE(c.sheets[0].columns.empty());
    EXPECT_TRUE(c.sheets[0].columns[0].hidden);
    // Column C is 3 because column numbers are one-based, as are row numbers.
    EXPECT_EQ(c.sheets[0].columns[0].min, 3);
    // Names, one of them local to Inputs (position 1) or as the file says.
    ASSERT_EQ(c.names.size(), 2u);
    EXPECT_EQ(c.names[0].name, "Margin");
    EXPECT_EQ(c.names[0].refersTo, "Model!$C$2");
    // -1 marks a name that belongs to the whole workbook.
    EXPECT_EQ(c.names[0].localSheet, -1);
    EXPECT_EQ(c.names[1].name, "LocalRate");
    // Only that the name is local to some sheet is required, not which position.
    EXPECT_GE(c.names[1].localSheet, 0);
    // The chart's one series.
    ASSERT_EQ(c.sheets[0].charts.size(), 1u);
    const auto& ser = c.sheets[0].charts[0].series;
    ASSERT_EQ(ser.size(), 1u);
    EXPECT_EQ(ser[0].nameRef, "Model!$B$1");
    EXPECT_EQ(ser[0].categoriesRef, "Model!$A$2:$A$5");
    EXPECT_EQ(ser[0].valuesRef, "Model!$B$2:$B$5");
    EXPECT_EQ(c.sheets[0].charts[0].chartType, xlColumnClustered);
    // The pivot table and its source.
    ASSERT_EQ(c.sheets[0].pivots.size(), 1u);
    EXPECT_EQ(c.sheets[0].pivots[0].location, "H17:I22");
    EXPECT_EQ(c.sheets[0].pivots[0].sourceSheet, "Model");
    EXPECT_EQ(c.sheets[0].pivots[0].sourceRef, "A1:B5");
    // The external link resolved against the book's folder, with its cached cells.
    ASSERT_EQ(c.externalBooks.size(), 1u);
    // The link target's "%20" became a space and the path was resolved against the folder read()
    // gave the reader.
    EXPECT_EQ(c.externalBooks[0].path, kCorpus + "/calc-made/linked/Price Book.xlsx");
    ASSERT_EQ(c.externalBooks[0].sheets.size(), 1u);
    EXPECT_EQ(c.externalBooks[0].sheets[0].name, "Prices");
    EXPECT_EQ(c.externalBooks[0].sheets[0].cells.size(), 6u);
    // The formula that reads the link keeps the file's index form here.
    EXPECT_EQ((b->sink.cells[{0, 3, 6}].formula), "VLOOKUP(Inputs!B3,[1]Prices!$A$2:$B$4,2,0)*Inputs!B2");
}

TEST(XlsxReader, LinkTargetsBecomePaths)
{
    EXPECT_EQ(linkTargetToPath("linked/Price%20Book.xlsx", "/data/models"), "/data/models/linked/Price Book.xlsx");
    // ".." steps up one folder from /data/models, giving /data.
    EXPECT_EQ(linkTargetToPath("../Rates.xlsx", "/data/models"), "/data/Rates.xlsx");
    EXPECT_EQ(linkTargetToPath("file:///srv/books/Rates.xlsx", "/data"), "/srv/books/Rates.xlsx");
    // Backslashes become slashes before ".." is resolved, so this gives the same result as the
    // forward-slash form.
    EXPECT_EQ(linkTargetToPath("..\\shared\\Rates.xlsx", "/data/models"), "/data/shared/Rates.xlsx");
    EXPECT_EQ(linkTargetToPath("/abs/Book.xlsx", "/data"), "/abs/Book.xlsx");
}

}  // namespace
}  // namespace xl::xlsx

#include "xlsx/test_package.h"

namespace xl::xlsx {
namespace {

std::string tempPath(const std::string& name)
{
    // The process id keeps test processes that run at the same time from writing the same
    // temporary file.
    return (std::filesystem::temp_directory_path() / ("xlsx_reader_" + std::to_string(::getpid()) + "_" + name)).string();
}

TEST(XlsxReader, SharedFormulasGiveEachCellItsOwnText)
{
    const std::string path = tempPath("shared.xlsx");
    // B1 is the master of a formula shared over B1:B3, while B2 and B3 carry only its index
    // si="0". C3 holds an array formula over C3:C4.
    testing::writePackage(path, testing::minimalParts(
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2+$A$1</f><v>3</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>5</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>7</v></c>"
        "<c r=\"C3\"><f t=\"array\" ref=\"C3:C4\">A1:A2*2</f><v>2</v></c></row>"));
    auto b = read(path);
    // B2 is one row below the master, so the relative A1 moves to A2 and the absolute $A$1 stays;
    // B3 is two rows below, which gives A3.
    EXPECT_EQ((b->sink.cells[{0, 2, 2}].formula), "A2*2+$A$1");
    EXPECT_EQ((b->sink.cells[{0, 3, 2}].formula), "A3*2+$A$1");
    // A shared follower still reports its own cached value.
    EXPECT_EQ((b->sink.cells[{0, 3, 2}].number), 7);
    // An array formula's text is kept as written, not shifted.
    EXPECT_EQ((b->sink.cells[{0, 3, 3}].formula), "A1:A2*2");
    std::filesystem::remove(path);
}

TEST(XlsxReader, DamagedPartsAreRefusedNamingFileAndFault)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> parts;
        const char* expected;
    };
    auto withSheet = [](const std::string& data) { return testing::minimalParts(data); };
    // Drops one part from an otherwise minimal package.
    auto without = [](const char* part) {
        auto p = testing::minimalParts("");
        p.erase(part);
        return p;
    };
    // Entity b expands to four copies of a; the package is refused for declaring a document type
    // at all, whatever the expansion would amount to.
    auto entities = testing::minimalParts("");
    entities["xl/worksheets/sheet1.xml"] =
        "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData></worksheet>";
    std::vector<Case> cases = {
        {"cell outside the grid", withSheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"), "outside the grid"},
        {"row outside the grid", withSheet("<row r=\"1048577\"><c><v>1</v></c></row>"), "outside the grid"},
        {"malformed sheet", withSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></row>"), "not well-formed"},
        {"unknown shared string", withSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>4</v></c></row>"), "shared string"},
        {"missing sheet part", without("xl/worksheets/sheet1.xml"), "sheet1.xml"},
        {"missing workbook part", without("xl/workbook.xml"), "workbook.xml"},
        {"no content types", without("[Content_Types].xml"), "no workbook file"},
        {"entity declarations", entities, "document type"},
    };
    for (const auto& c : cases) {
        const std::string path = tempPath("bad.xlsx");
        testing::writePackage(path, c.parts);
        try {
            // read() must throw before the next line is reached; the temporary file is removed in
            // either case.
            read(path);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const XlsxError& e) {
            // Every case is reported as Damaged, with a message that holds both the file's path
            // and the fault's text.
            EXPECT_EQ(e.kind(), XlsxError::Kind::Damaged) << c.what;
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
        }
        std::filesystem::remove(path);
    }
}

// A sheet is inflated, parsed and taken in on three threads: cells of a sheet far
// larger than one hand-over arrive whole and in file order, and a sink that fails
// part way stops the read with its own error.
TEST(XlsxReader, LargeSheetArrivesInOrderAndAFailingSinkStopsTheRead)
{
    // Each row holds three cells: a number in A, inline text in B and a formula in C with cached
    // value 2r. Every thousandth row is hidden, which gives 30 hidden rows.
    constexpr int kRows = 30000;
    std::string data;
    for (int r = 1; r <= kRows; ++r) {
        const std::string rs = std::to_string(r);
        data += "<row r=\"" + rs + "\"" + (r % 1000 == 0 ? " hidden=\"1\"" : "") + "><c r=\"A" + rs + "\"><v>" + rs +
                "</v></c><c r=\"B" + rs + "\" t=\"inlineStr\"><is><t>text " + rs + "</t></is></c><c r=\"C" + rs +
                "\"><f>A" + rs + "*2</f><v>" + std::to_string(2 * r) + "</v></c></row>";
    }
    const std::string path = tempPath("large.xlsx");
    testing::writePackage(path, testing::minimalParts(data));

    struct OrderSink : CellSink {
        int32_t lastRow = 0, lastCol = 0, cells = 0, hidden = 0, failAfter = -1;
        bool inOrder = true;
        std::string text5000, formula29999;
        void cell(int32_t, const SheetCell& c) override
        {
            // Rows must not go back, and within a row columns must strictly increase.
            if (c.row < lastRow || (c.row == lastRow && c.col <= lastCol))
                inOrder = false;
            lastRow = c.row;
            lastCol = c.col;
            if (c.row == 5000 && c.col == 2)
                text5000 = c.text;
            if (c.row == 29999 && c.col == 3)
                formula29999 = c.formula;
            // Throwing on the 10000th cell must end readCells with this same error.
            if (++cells == failAfter)
                throw std::runtime_error("sink gave up");
        }
        void row(int32_t, int32_t, bool h, std::optional<double>, std::string_view) override { hidden += h; }
    };
    auto pkg = ZipPackage::openFile(path);
    {
        XlsxReader reader(*pkg, "/tmp");
        reader.readStructure();
        OrderSink sink;
        reader.readCells(sink);
        EXPECT_TRUE(sink.inOrder);
        // 3 × 30000 = 90000 cells, none lost or repeated across hand-overs.
        EXPECT_EQ(sink.cells, 3 * kRows);
        EXPECT_EQ(sink.hidden, kRows / 1000);
        EXPECT_EQ(sink.text5000, "text 5000");
        EXPECT_EQ(sink.formula29999, "A29999*2");
    }
    {
        XlsxReader reader(*pkg, "/tmp");
        reader.readStructure();
        OrderSink sink;
        sink.failAfter = 10000;
        EXPECT_THROW(reader.readCells(sink), std::runtime_error);
        // Exactly 10000 means no cell reached the sink after it threw.
        EXPECT_EQ(sink.cells, 10000);
    }
    std::filesystem::remove(path);
}

// A name the program forbids would be written back into every saved copy.
TEST(XlsxReader, RefusesSheetNamesTheProgramForbids)
{
    // Thirty-one two-byte UTF-8 characters, 62 bytes: allowed, so the 31 limit counts characters,
    // not bytes.
    std::string accented;
    for (int i = 0; i < 31; ++i)
        accented += "\xC3\xA9";
    const std::pair<std::string, bool> names[] = {
        {"a/b", false}, {"a\\b", false}, {"c*", false}, {"why?", false}, {"[x]", false}, {"a:b", false},
        {std::string(32, 'n'), false}, {"'quoted'", false}, {std::string(31, 'n'), true}, {accented, true},
        {"it's", true},
    };
    for (const auto& [name, allowed] : names) {
        SCOPED_TRACE(name);
        auto parts = testing::minimalParts("");
        const std::string attr = "name=\"Sheet1\"";
        // The minimal workbook's name="Sheet1" attribute is replaced by the candidate name.
        parts["xl/workbook.xml"].replace(parts["xl/workbook.xml"].find(attr), attr.size(), "name=\"" + escaped(name, true) + "\"");
        // Built in memory; the name given here is the one the error message must quote.
        ZipPackage pkg(testing::packageBytes(parts), "names.xlsx");
        XlsxReader reader(pkg, "/tmp");
        try {
            reader.readStructure();
            EXPECT_TRUE(allowed);
            EXPECT_EQ(reader.content().sheets.at(0).name, name);
        } catch (const XlsxError& e) {
            EXPECT_FALSE(allowed);
            // rfind with position 0 tests that the message starts with this prefix.
            EXPECT_EQ(std::string(e.what()).rfind("'names.xlsx': sheet name '" + name + "' is not allowed (", 0), 0u) << e.what();
        }
    }
}

// What a save could not write again is refused at open: a damaged content types part,
// a sheet whose relationship names no kind of sheet, a part the host keeps without
// reading it that is not well-formed XML or does not inflate whole.
TEST(XlsxReader, RefusesAtOpenWhatCannotBeSaved)
{
    const std::string rns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Replaces the workbook's relationships so the one sheet is linked with the given relationship
    // type.
    auto withSheetType = [&](const std::string& type) {
        auto parts = testing::minimalParts("");
        parts["xl/_rels/workbook.xml.rels"] =
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
            "Type=\"" + type + "\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
        return parts;
    };
    auto withTypes = [](const std::string& types) {
        auto parts = testing::minimalParts("");
        parts["[Content_Types].xml"] = types;
        return parts;
    };
    auto withPart = [](const std::string& name, const std::string& text) {
        auto parts = testing::minimalParts("");
        parts[name] = text;
        return parts;
    };
    const struct {
        std::map<std::string, std::string> parts;
        const char* error;
    } cases[] = {
        {withTypes("<Types xmlns=\"x\"><Default Extension=\"xml\""), "part '[Content_Types].xml' is not well-formed XML"},
        {withTypes("<Typos/>"), "part '[Content_Types].xml' holds no content types"},
        {withSheetType(rns + "/worksheetX"), "sheet 'Sheet1' is of an unknown kind (relationship type '" },
        {withSheetType("garbage"), "sheet 'Sheet1' is of an unknown kind"},
        {withSheetType(rns + "/xlMacrosheet"), "the workbook has no worksheets or chart sheets"},
        {withPart("docProps/core.xml", "<cp:coreProperties><dc:title>T</cp:coreProperties>"),
         "part 'docProps/core.xml' is not well-formed XML"},
        {withPart("xl/theme/theme1.xml", std::string("\0garbage", 8)), "part 'xl/theme/theme1.xml' is not well-formed XML"},
        {withPart("xl/richData/_rels/richValueRel.xml.rels", "<Relationships>"),
         "part 'xl/richData/_rels/richValueRel.xml.rels' is not well-formed XML"},
        {withPart("xl/media/image1.png", "PNG-DATA"), "part 'xl/media/image1.png' is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::string bytes = testing::packageBytes(c.parts);
        // The stored image's bytes changed after its checksum was taken.
        if (const auto at = bytes.find("PNG-DATA"); at != std::string::npos)
            bytes[at] = 'X';
        ZipPackage pkg(bytes, "damaged.xlsx");
        XlsxReader reader(pkg, "/tmp");
        try {
            reader.readStructure();
            ADD_FAILURE() << "opened";
        } catch (const XlsxError& e) {
            // The message must start with the quoted file name, followed directly by the fault.
            EXPECT_EQ(std::string(e.what()).find(std::string("'damaged.xlsx': ") + c.error), 0u) << e.what();
        }
    }
    // Legacy drawings are loose markup that other programs write and read as it is.
    ZipPackage vml(testing::packageBytes(withPart("xl/drawings/vmlDrawing1.vml", "<xml><br></xml>")), "vml.xlsx");
    XlsxReader reader(vml, "/tmp");
    // Unlike the other kept parts, the VML part is not checked as XML, so its unclosed br element
    // does not stop the read.
    EXPECT_NO_THROW(reader.readStructure());
}

}  // namespace
}  // namespace xl::xlsx
