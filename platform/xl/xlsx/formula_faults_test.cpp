// Small files whose formulas once crashed, hung or lost text in the host: formulas
// reading past the sheet's columns, chains and nesting far beyond what anyone types,
// text the parser cannot read (shared ones too), array formulas over whole columns and
// sheets, and writes to part of an array formula.

#include "xlsx/test_package.h"
#include "xlsx/zip_package.h"

#include "xl/application.h"
#include "xl/name.h"
#include "xl/names.h"
#include "xl/range.h"
#include "xl/workbook.h"
#include "xl/workbooks.h"
#include "xl/worksheet.h"
#include "xl/sheets.h"

#include <automation/error.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace xl::xlsx {
namespace {

namespace fs = std::filesystem;

// Gives each test its own application and its own scratch directory: SetUp creates the directory,
// TearDown removes it with every file written or saved into it, and the helpers below read and
// write only there.
class FormulaFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory name joins the process id and the test's name, so tests run one after
        // another, or processes run side by side, never share files.
        dir_ = fs::temp_directory_path() / ("formula_faults_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A one-sheet book of `sheetData` (and `names`, the workbook's definedNames), opened.
    WorkbookPtr open(const std::string& name, const std::string& sheetData, const std::string& names = {})
    {
        // Writes the package to disk first; the book then comes only from that file, as any file
        // the host is given would.
        testing::writePackage(path(name), testing::minimalParts(sheetData, names));
        return app_->Workbooks()->Open(path(name));
    }
    // Saved under another name, closed and opened again; the saved sheet's XML in `xml`,
    // the workbook's in `bookXml`.
    WorkbookPtr reopen(const WorkbookPtr& wb, const std::string& name, std::string* xml = nullptr,
                       std::string* bookXml = nullptr)
    {
        // SaveAs runs before Close so the saved file exists and the book is gone before the file
        // is read back. The returned workbook therefore holds only what the save wrote, not what
        // the first book kept in memory.
        wb->SaveAs(path(name));
        wb->Close(false);
        // Only the first sheet's part is read, matching the one-sheet books that open builds. Each
        // read opens the saved package again.
        if (xml)
            *xml = ZipPackage::openFile(path(name))->read("xl/worksheets/sheet1.xml");
        if (bookXml)
            *bookXml = ZipPackage::openFile(path(name))->read("xl/workbook.xml");
        return app_->Workbooks()->Open(path(name));
    }
    static RangePtr cell(const WorkbookPtr& wb, const std::string& address)
    {
        // Item(1) is the first worksheet, so every address given to cell is looked up on that
        // sheet.
        return std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item(1))->Range(address);
    }

    ApplicationPtr app_ = Application::create();
    fs::path dir_;
};

std::string row(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }
// std::to_string writes six decimals, so number("A1", 1) gives "<v>1.000000</v>".
std::string number(const std::string& ref, double v) { return "<c r=\"" + ref + "\"><v>" + std::to_string(v) + "</v></c>"; }
std::string formula(const std::string& ref, const std::string& f, const std::string& attrs = {})
{
    // The cached value is always 0, so any other value a test reads was computed by the host.
    // attrs goes straight after "<f" and must begin with a space.
    return "<c r=\"" + ref + "\"><f" + attrs + ">" + f + "</f><v>0</v></c>";
}

// E9 lies outside E1:F3, so after E9 = 5 and AXS1 = 7, D2's SUM counts only AXS1 and gives 7.
TEST_F(FormulaFaults, FormulasReadingPastTheSheetsColumnsOpenAndFollowThoseCells)
{
    // The sheet holds cells in A to D only; the formulas read E9 and AXS1.
    auto wb = open("right.xlsx", row(1, number("A1", 1) + formula("B1", "E9") + formula("C1", " AXS1") + number("D1", 4)) +
                                     row(2, formula("D2", "SUM(E1:F3,AXS1)")));
    EXPECT_EQ(cell(wb, "B1")->Formula().toString(), "=E9");
    // The space after "=" is part of the text the file wrote and is kept.
    EXPECT_EQ(cell(wb, "C1")->Formula().toString(), "= AXS1");
    cell(wb, "E9")->setValue(automation::Variant(5.0));
    cell(wb, "AXS1")->setValue(automation::Variant(7.0));
    // No CalculateFull runs here, so setValue itself must bring B1 and C1 up to date.
    EXPECT_EQ(cell(wb, "B1")->Value2().toDouble(), 5);
    EXPECT_EQ(cell(wb, "C1")->Value2().toDouble(), 7);
    EXPECT_EQ(cell(wb, "D2")->Value2().toDouble(), 7);
}

// Joins `terms` copies of A1 with "+", e.g. chain(3) is "A1+A1+A1"; 40000 terms come to 40000 * 2
// + 39999 characters.
std::string chain(int terms)
{
    std::string s = "A1";
    for (int k = 1; k < terms; ++k)
        s += "+A1";
    return s;
}

TEST_F(FormulaFaults, LongChainsAreReadCalculatedCopiedAndSaved)
{
    const std::string text = chain(40000);  // 120 KB
    // B2 holds the shared formula for B2:B3 and B3 gives only si="0", so B3 takes B2's text moved
    // one row down.
    auto wb = open("long.xlsx", row(1, number("A1", 1) + formula("B1", text)) +
                                    row(2, number("A2", 2) + formula("B2", text, " t=\"shared\" ref=\"B2:B3\" si=\"0\"")) +
                                    row(3, number("A3", 3) + formula("B3", "", " t=\"shared\" si=\"0\"")));
    app_->CalculateFull();
    EXPECT_EQ(cell(wb, "B1")->Formula().toString(), "=" + text);
    // A1 = 1 added 40000 times.
    EXPECT_EQ(cell(wb, "B1")->Value2().toDouble(), 40000);
    EXPECT_EQ(cell(wb, "B3")->Value2().toDouble(), 80000);  // A2+A2+...: relocated one row down
    std::string xml;
    wb = reopen(wb, "long-saved.xlsx", &xml);
    // Only the first 30 characters are looked for, enough to show the chain was written into the
    // saved sheet.
    EXPECT_NE(xml.find(text.substr(0, 30)), std::string::npos);
    app_->CalculateFull();
    EXPECT_EQ(cell(wb, "B1")->Formula().toString(), "=" + text);
    EXPECT_EQ(cell(wb, "B3")->Value2().toDouble(), 80000);
}

// In a cell or a defined name (Odd_1, Odd_2, ...), text the parser cannot read is shown and
// saved as the file wrote it, and gives #NAME?.
TEST_F(FormulaFaults, UnreadableFormulasKeepTheirTextThroughASave)
{
    // 50000 opening brackets, A1, then 50000 closing ones: nesting far deeper than the parser
    // reads.
    const std::string deep = std::string(50000, '(') + "A1" + std::string(50000, ')');
    const std::string texts[] = {"SUM(((((A1", deep, "1+", "SUM(1,,",
                                 // Valid in a file, beyond what the parser reads.
                                 "_xlfn.LAMBDA(_xlpm.x,_xlpm.x+1)(2)", "Table1[ [#This Row], [Price] ]"};
    std::string cells, names;
    int r = 1;
    for (const auto& t : texts) {
        const std::string n = std::to_string(r);
        // Row r gets the text itself in B and a reference to the name Odd_r, whose definition is
        // the same text, in C.
        cells += row(r, formula("B" + n, t) + formula("C" + n, "Odd_" + n));
        names += "<definedName name=\"Odd_" + n + "\">" + t + "</definedName>";
        ++r;
    }
    auto wb = open("odd.xlsx", cells, "<definedNames>" + names + "</definedNames>");
    std::string xml, bookXml;
    // The second pass reads back what the first pass saved, so the text has to survive two saves
    // unchanged.
    for (int pass = 0; pass < 2; ++pass) {
        r = 1;
        app_->CalculateFull();
        for (const auto& t : texts) {
            const std::string n = std::to_string(r++);
            SCOPED_TRACE(t.substr(0, 40));
            const auto c = cell(wb, "B" + n);
            EXPECT_EQ(c->Formula().toString(), "=" + t);
            EXPECT_TRUE(c->Value2().isError());
            EXPECT_TRUE(wb->Names()->Item("Odd_" + n)->RefersTo() == "=" + t);  // (too long to print)
            const auto v = cell(wb, "C" + n)->Value2();
            // A value that is not an error compares as 0 and fails, and errorCode is called only
            // on an error.
            EXPECT_EQ(v.isError() ? v.errorCode() : 0, automation::xlerr::Name);
        }
        wb = reopen(wb, "odd" + std::to_string(pass) + ".xlsx", &xml, &bookXml);
        for (const auto& t : texts) {
            // The raw text can be searched for because none of the texts holds a character that
            // XML escapes.
            EXPECT_NE(xml.find("<f>" + t + "</f>"), std::string::npos) << t.substr(0, 20);
            EXPECT_NE(bookXml.find(">" + t + "</definedName>"), std::string::npos) << t.substr(0, 20);
        }
    }
    // Defined again, a name holds what it is given.
    auto odd = wb->Names()->Item("Odd_5");
    odd->setRefersTo("=Sheet1!$A$1");
    EXPECT_EQ(odd->RefersTo(), "=Sheet1!$A$1");
    wb = reopen(wb, "redefined.xlsx", nullptr, &bookXml);
    // The saved definedName holds the formula without its leading "=".
    EXPECT_NE(bookXml.find(">Sheet1!$A$1</definedName>"), std::string::npos);
}

TEST_F(FormulaFaults, ArrayFormulasAreHeldByTheirRange)
{
    struct Case {
        std::string block, formula, member;
        double value;
    };
    // Each case is a block, its formula, one member and that member's value. A1 = 1 and A2 = 2, so
    // A1*2 is 2 throughout, B2 = A2*2 = 4, and B9 reads the empty A9, giving 0.
    const Case cases[] = {
        {"B1:XFD1048576", "A1*2", "ZZ70000", 2},
        {"B1:AA1048576", "A1*2", "AA1048576", 2},
        {"B1:B1048576", "A1:A1048576*2", "B2", 4},
        {"B1:B1048576", "A1:A1048576*2", "B9", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block + " " + c.formula);
        auto wb = open("array.xlsx", row(1, number("A1", 1) + formula("B1", c.formula, " t=\"array\" ref=\"" + c.block + "\"")) +
                                         row(2, number("A2", 2)));
        for (int pass = 0; pass < 2; ++pass) {
            app_->CalculateFull();
            // B1 is always the formula's value at A1, 1 * 2 = 2.
            EXPECT_EQ(cell(wb, "B1")->Value2().toDouble(), 2);
            EXPECT_EQ(cell(wb, c.member)->Value2().toDouble(), c.value);
            EXPECT_TRUE(cell(wb, c.member)->HasArray().toBool());
            EXPECT_EQ(cell(wb, c.member)->FormulaArray().toString(), "=" + c.formula);
            std::string xml;
            wb = reopen(wb, "array" + std::to_string(pass) + ".xlsx", &xml);
            // The block's full extent has to be written back on the formula, since the members are
            // not written one by one.
            EXPECT_NE(xml.find("ref=\"" + c.block + "\""), std::string::npos);
            // A member is written beside the cells the sheet holds at most.
            EXPECT_LT(std::count(xml.begin(), xml.end(), '<'), 40) << xml.substr(0, 2000);
        }
        // The next case writes array.xlsx again, so the book opened from that file is closed
        // first.
        wb->Close(false);
    }
}

// A file that saved no value for an array formula's top-left cell ("<v/>", as many
// writers leave it): the cell is computed on opening, as a plain formula would be.
TEST_F(FormulaFaults, ArrayFormulasSavedWithoutAValueAreComputed)
{
    const struct {
        const char* name;
        std::string top, members;
        // The one-cell case gives SUM(A1:A3*B1:B3) = 1 + 4 + 9 = 14 with nothing in D2:D3; the
        // block gives A1:A3*2 = 2, 4, 6.
        double values[3];  // D1:D3
    } cases[] = {
        {"one cell", "<c r=\"D1\"><f t=\"array\" ref=\"D1\">SUM(A1:A3*B1:B3)</f><v/></c>", "", {14, 0, 0}},
        {"a block", "<c r=\"D1\"><f t=\"array\" ref=\"D1:D3\">A1:A3*2</f><v/></c>",
         "<c r=\"D2\"><v>4</v></c>", {2, 4, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto wb = open("unsaved.xlsx", row(1, number("A1", 1) + number("B1", 1) + c.top) +
                                           row(2, number("A2", 2) + number("B2", 2) + c.members) +
                                           row(3, number("A3", 3) + number("B3", 3)));
        // No calculation is asked for, so these values must already exist once the book is open.
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(cell(wb, "D" + std::to_string(r))->Value2().toDouble(), c.values[r - 1]) << "D" << r;
        wb->Close(false);
    }
}

TEST_F(FormulaFaults, ArrayFormulaWithEveryMemberWrittenOpens)
{
    // As the program writes it: every member of a whole-column array with its value.
    std::string rows = row(1, number("A1", 1) + "<c r=\"B1\"><f t=\"array\" ref=\"B1:B1048576\">A1:A1048576*2</f><v>2</v></c>");
    // Space is reserved up front so the string, tens of megabytes long, is not grown in many
    // steps.
    rows.reserve(40u << 20);
    for (int r = 2; r <= 1048576; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"B" + n + "\"><v>0</v></c></row>";
    }
    auto wb = open("column.xlsx", rows);
    cell(wb, "A5")->setValue(automation::Variant(3.0));
    // A5 = 3 gives B5 = 6, replacing the 0 the file saved; B1048576 reads the empty A1048576 and
    // stays 0.
    EXPECT_EQ(cell(wb, "B5")->Value2().toDouble(), 6);
    EXPECT_EQ(cell(wb, "B1048576")->Value2().toDouble(), 0);
    EXPECT_TRUE(cell(wb, "B1048576")->HasArray().toBool());
}

TEST_F(FormulaFaults, ArrayMembersShowTheirSavedValuesUntilComputed)
{
    // B1:B3 as the file saved them; A2 then changes to 5 (the members are computed).
    struct Case {
        std::string formula;
        double saved[3];
        std::function<void(const automation::Variant&, int)> computed;
    };
    const Case cases[] = {
        // A function the host lacks: #NAME? once computed.
        {"MYRATES(A1:A3)", {10, 20, 30}, [](const automation::Variant& v, int) {
             EXPECT_TRUE(v.isError());
             EXPECT_EQ(v.errorCode(), automation::xlerr::Name);
         }},
        // One the host computes otherwise than the file's values say.
        {"A1:A3*2", {7, 8, 9}, [](const automation::Variant& v, int r) {
             // After A2 = 5, B1:B3 are 1*2, 5*2 and 3*2, i.e. 2, 10 and 6.
             EXPECT_EQ(v.toDouble(), (r == 2 ? 5 : r) * 2);
         }},
    };
    // Builds the same cell XML as number, with six decimals.
    auto saved = [](const std::string& ref, double v) { return "<c r=\"" + ref + "\"><v>" + std::to_string(v) + "</v></c>"; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        auto wb = open("saved.xlsx",
                       row(1, number("A1", 1) + "<c r=\"B1\"><f t=\"array\" ref=\"B1:B3\">" + c.formula + "</f><v>" +
                                  std::to_string(c.saved[0]) + "</v></c>") +
                           row(2, number("A2", 2) + saved("B2", c.saved[1])) + row(3, number("A3", 3) + saved("B3", c.saved[2])));
        for (int pass = 0; pass < 2; ++pass) {
            for (int r = 1; r <= 3; ++r)
                EXPECT_EQ(cell(wb, "B" + std::to_string(r))->Value2().toDouble(), c.saved[r - 1]) << pass << " B" << r;
            std::string xml;
            wb = reopen(wb, "saved" + std::to_string(pass) + ".xlsx", &xml);
            // The file wrote 30.000000 or 9.000000, yet the search is for "<v>30</v>" or
            // "<v>9</v>": the save writes the number again rather than copying the file's text.
            EXPECT_NE(xml.find("<v>" + std::to_string(int(c.saved[2])) + "</v>"), std::string::npos) << xml;
        }
        // The change to A2 is what makes the members computed; until then the saved values stand.
        cell(wb, "A2")->setValue(automation::Variant(5.0));
        for (int r = 1; r <= 3; ++r)
            c.computed(cell(wb, "B" + std::to_string(r))->Value2(), r);
        wb->Close(false);
    }
}

TEST_F(FormulaFaults, ArrayMembersSavedValuesOfEveryKindGoAtAFullRecalculation)
{
    // A 2x2 block whose members saved a text, a Boolean and an error; C2 saved nothing
    // and shows the formula's value from the start.
    auto wb = open("kinds.xlsx", row(1, number("A1", 1) + "<c r=\"B1\"><f t=\"array\" ref=\"B1:C2\">A1:A2*{1,1}</f><v>4</v></c>" +
                                            "<c r=\"C1\" t=\"str\"><v>x</v></c>") +
                                     row(2, number("A2", 2) + "<c r=\"B2\" t=\"b\"><v>1</v></c><c r=\"C2\"/>"));
    auto sheet = std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
    const automation::Variant shown = sheet->Range("B1:C2")->Value2();
    ASSERT_TRUE(shown.isArray());
    // at(row, column) counts from 1: B1 shows its saved 4, C1 the text "x", B2 TRUE, and C2, which
    // saved no value, shows A2*1 = 2.
    EXPECT_EQ(shown.array().at(1, 1).toDouble(), 4);
    EXPECT_EQ(shown.array().at(1, 2).toString(), "x");
    EXPECT_EQ(shown.array().at(2, 1).toBool(), true);
    EXPECT_EQ(shown.array().at(2, 2).toDouble(), 2);
    app_->CalculateFull();
    // A1:A2*{1,1} gives 1 in both columns of row 1 and 2 in both columns of row 2, replacing every
    // saved value.
    for (const auto& [at, value] : {std::pair{"B1", 1}, {"C1", 1}, {"B2", 2}, {"C2", 2}})
        EXPECT_EQ(cell(wb, at)->Value2().toDouble(), value) << at;
}

TEST_F(FormulaFaults, FollowersOfAnUnreadableSharedFormulaKeepTheirTexts)
{
    // B1:B3 share a formula the host cannot read; C1:C3 repeat one it cannot read either.
    const std::string shared = " t=\"shared\" si=\"0\"";
    auto wb = open("shared.xlsx", row(1, formula("B1", "SUM(((A1", shared + " ref=\"B1:B3\"") + formula("C1", "1+")) +
                                      row(2, formula("B2", "", shared) + formula("C2", "1+")) +
                                      row(3, formula("B3", "", shared) + formula("C3", "1+")));
    // The followers' texts are B1's text moved down one and two rows, even though the host cannot
    // parse it.
    const std::pair<const char*, const char*> texts[] = {{"B1", "SUM(((A1"}, {"B2", "SUM(((A2"}, {"B3", "SUM(((A3"},
                                                         {"C1", "1+"},       {"C2", "1+"},       {"C3", "1+"}};
    std::string xml;
    for (int pass = 0; pass < 2; ++pass) {
        app_->CalculateFull();
        for (const auto& [at, text] : texts) {
            EXPECT_EQ(cell(wb, at)->Formula().toString(), "=" + std::string(text)) << at;
            EXPECT_TRUE(cell(wb, at)->Value2().isError()) << at;
        }
        wb = reopen(wb, "shared" + std::to_string(pass) + ".xlsx", &xml);
        // An error value must never be written in place of a formula text.
        EXPECT_EQ(xml.find("#NAME?</f>"), std::string::npos) << xml;
        // A follower's moved text is written whole in the saved sheet.
        EXPECT_NE(xml.find("<f>SUM(((A3</f>"), std::string::npos);
    }
}

TEST_F(FormulaFaults, PartOfAnArrayFormulaCannotBeChanged)
{
    auto wb = open("part.xlsx", row(1, number("A1", 1) + formula("B1", "A1:A3*2", " t=\"array\" ref=\"B1:B3\"")) +
                                    row(2, number("A2", 2)) + row(3, number("A3", 3)));
    const auto sheet = std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
    // Each write touches B1:B3 only in part: a single member, a range straddling the block, a
    // clear of the top cell, an array over a subset, or one reaching past the block.
    const std::function<void()> writes[] = {
        [&] { sheet->Range("B2")->setValue(automation::Variant(5.0)); },
        [&] { sheet->Range("A3:B3")->setValue(automation::Variant(std::string("x"))); },
        [&] { sheet->Range("B2")->setFormula(automation::Variant(std::string("=1"))); },
        [&] { sheet->Range("B1")->ClearContents(); },
        [&] { sheet->Range("B1:B2")->setFormulaArray(automation::Variant(std::string("=A1:A2"))); },
        [&] { sheet->Range("B3:C3")->setFormulaArray(automation::Variant(std::string("=1"))); },
    };
    for (const auto& write : writes) {
        try {
            write();
            // Reached only when the write did not throw.
            ADD_FAILURE() << "a write to part of B1:B3 was taken";
        } catch (const automation::AutomationError& e) {
            EXPECT_EQ(e.number(), automation::err::ApplicationDefined);
            EXPECT_NE(e.description().find("part of an array formula (B1:B3)"), std::string::npos) << e.description();
        }
    }
    // B2 still holds A2*2 = 4 and A3 still holds 3, so the rejected A3:B3 write changed none of
    // its cells.
    EXPECT_EQ(sheet->Range("B2")->Value2().toDouble(), 4);
    EXPECT_EQ(sheet->Range("A3")->Value2().toDouble(), 3);
    EXPECT_TRUE(sheet->Range("B3")->HasArray().toBool());
    // The whole block may be changed.
    sheet->Range("A1:B3")->setValue(automation::Variant(7.0));
    EXPECT_EQ(sheet->Range("B2")->Value2().toDouble(), 7);
    EXPECT_FALSE(sheet->Range("B2")->HasArray().toBool());
}

}  // namespace
}  // namespace xl::xlsx
