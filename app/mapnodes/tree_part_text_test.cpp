#include "app/mapnodes/map_nodes_test_support.h"

#include "engine/model/drill_services.h"
#include "engine/model/linked_books.h"
#include "engine/model/main_module.h"
#include "engine/model/model_types.h"
#include "engine/parser/parser.h"

#include <filesystem>
#include <string>

#include <unistd.h>

using kapp::TreePartRef;
using kapp::testing::MapNodesTest;
namespace colour = kapp::nodecolour;

namespace {

// A small model: B1:B4 inputs (B1 titled "Rate"), B5 =SUM(B1:B4) titled "Sales.Jan",
// B6 =B5*2 the start; C1 on the sheet "Other"; a cell of a closed book elsewhere.
class TreePartTextTest : public MapNodesTest {
protected:
    void SetUp() override
    {
        MapNodesTest::SetUp();
        for (const char* a : {"B1", "B2", "B3", "B4"})
            sheet->Range(a)->setValue(25.0);
        sheet->Range("B5")->setFormula("=SUM(B1:B4)");
        sheet->Range("B6")->setFormula("=B5*2");
        sheet->Range("D1")->setValue(std::string(" 7.5 "));
        sheet->Range("D2")->setFormula("=IF(B1>0,\nB2,\r\n\tB3)");
        sheet->Range("D3")->setValue(std::string("two\nlines"));
        sheet->Range("D4")->setValue(std::string("  two  words  "));
        sheet->Range("D5")->setValue(std::string("a\ttab"));
        other = std::dynamic_pointer_cast<xl::Worksheet>(book->Worksheets()->Add());
        other->setName("Other");
        other->Range("C1")->setFormula("=Sheet1!B5+1");

        start = readPart("B6");
        sales = readPart("B5");
        sales->setTitle("Sales.Jan");
        rate = readPart("B1");
        rate->setTitle("Rate");
        rate->CheckedForPrecedents();  // a constant is known as one once looked at
        spaced = readPart("D1");
        spaced->CheckedForPrecedents();
        onOther = klv::ModelPart::make(other->Range("C1"), "Range");
        onOther->SetResultsValues();
        elsewhere = klv::ModelPart::make(nullptr, "Range", "A1");
        elsewhere->setWorkBookPath("/data/other");
        elsewhere->setWorkBookName("Prices.xlsx");
        elsewhere->setWorkSheetName("Sheet1");
        elsewhere->setExists(true);  // not yet found missing

        map->add("", "Root", start);
        map->add("Root", "R2", sales);
        map->add("R2", "R3", rate);
        map->add("Root", "R4", spaced);
        map->add("Root", "R5", onOther);
        map->add("Root", "R6", elsewhere);
        map->add("Root", "R11", readPart("D2"));
        auto lines = readPart("D3");
        lines->CheckedForPrecedents();
        map->add("Root", "R12", lines);
        for (const auto& [key, at] : {std::pair{"R13", "D4"}, std::pair{"R14", "D5"}}) {
            auto input = readPart(at);
            input->CheckedForPrecedents();
            map->add("Root", key, input);
        }
    }

    std::string compose(const std::string& key, bool highlighted = false)
    {
        auto part = map->Parts().Item(key);
        part->setHighlighted(false);
        part->RecalculateText();
        part->setHighlighted(highlighted);
        return map->text(key);
    }

    xl::WorksheetPtr other;
    klv::ModelPartRef start, sales, rate, spaced, onOther, elsewhere;
};

constexpr int32_t Never = kapp::klvNeverDisplayInResults;
constexpr int32_t Always = kapp::klvAlwaysDisplayInResults;
constexpr int32_t Lit = kapp::klvDisplayInResultsWhenHighlighted;

TEST_F(TreePartTextTest, ThePiecesGoWhereTheDisplayOptionsSendThem)
{
    struct Case {
        const char* key;
        int32_t name, location, value, formula;
        bool highlighted;
        const char* text;
    } cases[] = {
        // Every piece shown: the value's closing blank and the formula's opening blank meet.
        {"R2", Always, Always, Always, Always, false, "Sales.Jan [B5] = 100  (=SUM(B1:B4))"},
        {"R2", Always, Always, Lit, Lit, false, "Sales.Jan [B5] "},
        {"R2", Always, Always, Lit, Lit, true, "Sales.Jan [B5] = 100  (=SUM(B1:B4))"},
        {"R2", Never, Never, Never, Always, false, " (=SUM(B1:B4))"},
        {"R2", Lit, Never, Always, Never, true, "= 100 Sales.Jan"},
        {"R2", Never, Never, Never, Never, true, ""},
        // A constant input.
        {"R3", Always, Always, Always, Always, false, "Rate [B1] = 25 (Input)"},
        // The value's own blanks are trimmed.
        {"R4", Never, Never, Always, Never, false, "= 7.5 "},
        {"R13", Never, Never, Always, Never, false, "= two  words "},
        // Locations are told against the parent: the root shows its short address.
        {"Root", Never, Always, Never, Never, false, " [B6] "},
        {"R5", Never, Always, Never, Never, false, " ['Other'!C1] "},
        // An unresolved item: its value is unknown; the formula piece says so only
        // when the value piece is never shown.
        {"R6", Never, Never, Always, Always, false, "(value is unknown)"},
        {"R6", Never, Never, Never, Always, false, " ((value is unknown))"},
        // A line break (CR LF as one) or tab is one blank: the node stays one line.
        {"R11", Never, Always, Always, Always, false, " [D2] = 25  (=IF(B1>0, B2,  B3))"},
        {"R12", Never, Never, Always, Lit, true, "= two lines (Input)"},
        {"R14", Never, Never, Always, Never, false, "= a tab "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.name) + std::to_string(c.location) +
                     std::to_string(c.value) + std::to_string(c.formula) + (c.highlighted ? " lit" : ""));
        show(c.name, c.location, c.value, c.formula);
        EXPECT_EQ(compose(c.key, c.highlighted), c.text);
        EXPECT_EQ(map->tree.NodeAt(c.key)->Bold(), c.highlighted);
    }
}

TEST_F(TreePartTextTest, LocationsInOtherBooksAndFoldersAndInInputsMaps)
{
    show(Never, Always, Never, Never);
    settings->setDisplayPath(false);
    EXPECT_EQ(compose("R6"), " ['[Prices.xlsx]Sheet1'!A1] ");
    settings->setDisplayPath(true);
    EXPECT_EQ(compose("R6"), " ['/data/other/[Prices.xlsx]Sheet1'!A1] ");

    // In an inputs or error map every location is told against the start item, not the
    // node above: B1 below a heading... and below an item on another sheet.
    map->add("R5", "R5N1", rate);
    EXPECT_EQ(compose("R5N1"), " ['Sheet1'!B1] ");
    map->inputsOnly = true;
    EXPECT_EQ(compose("R5N1"), " [B1] ");
    map->add("Root", "hdGeneral", nullptr, "General");
    map->add("hdGeneral", "R9", onOther);
    EXPECT_EQ(compose("R9"), " ['Other'!C1] ");

    // An apostrophe in a sheet or book name is doubled, as formulas write it.
    other->setName("It's");
    elsewhere->setWorkBookName("Bob's.xlsx");
    auto renamed = klv::ModelPart::make(other->Range("C1"), "Range");
    renamed->SetResultsValues();
    map->add("hdGeneral", "R10", renamed);
    EXPECT_EQ(compose("R10"), " ['It''s'!C1] ");
    EXPECT_EQ(compose("R6"), " ['/data/other/[Bob''s.xlsx]Sheet1'!A1] ");
}

TEST_F(TreePartTextTest, ValuesOfItemsGoneInErrorOrWithoutText)
{
    show(Never, Never, Always, Always);
    sheet->Range("E1")->setFormula("=1/0");
    sheet->Range("E2")->setFormula("=\"\"");  // shows nothing: blank
    auto error = readPart("E1");
    auto blank = readPart("E2");
    map->add("Root", "R7", error);
    map->add("Root", "R8", blank);
    EXPECT_EQ(compose("R7"), "[Error] (=1/0)");
    EXPECT_EQ(compose("R8"), "(blank) (=\"\")");

    // Names over cells that hold no value: one empty, one of a book that is not open
    // whose link saved none; beside them a name over a cell the link saved.
    auto linked = app->Workbooks()->addEmpty("Linked.xlsx", "");
    {
        xl::WorkbookLoader ld = linked->loader();
        ld.addWorksheet("Sheet1");
        const int32_t other = ld.addExternalBook("/data/other/Prices.xlsx", {"Sheet1"});
        ld.setExternalCell(other, 0, 1, 1, automation::Variant(5.0));
        ld.addName("Ext", "[1]Sheet1!$B$9");
        ld.addName("Saved", "[1]Sheet1!$A$1");
        ld.addName("Empty", "Sheet1!$C$3");
        ld.finish();
    }
    const struct {
        const char* name;
        const char* text;
    } names[] = {{"Ext", "(blank) "}, {"Empty", "(blank) "}, {"Saved", "= 5.00  "}};
    for (const auto& n : names) {
        auto part = klv::ModelPart::make(linked->Names()->Item(n.name), "Name");
        part->SetResultsValues();
        map->add("Root", std::string("N") + n.name, part);
        EXPECT_EQ(compose(std::string("N") + n.name).substr(0, std::string(n.text).size()), n.text) << n.name;
    }

    // An item found gone: "Does not exist", red; unresolved as well, the formula piece
    // follows the unresolved rule.
    sales->setExists(false);
    EXPECT_EQ(compose("R2"), "Does not exist (=SUM(B1:B4))");
    EXPECT_EQ(map->Parts().Item("R2")->NormalColour(), colour::Red);
}

// An item in a linked book that is not open says why, as the drill recorded it, or that
// the book is not open; one whose book is open is missing in it.
TEST_F(TreePartTextTest, AnItemOfALinkedBookNotOpenedSaysWhy)
{
    show(Never, Never, Always, Always);
    elsewhere->setExists(false);
    using B = klv::NotOpenedBecause;
    const struct {
        int32_t why;  // -1: no record
        B because;
        std::string hostReason;
        const char* text;
    } cases[] = {
        {-1, B::Opened, {}, "The book Prices.xlsx is not open"},
        {klv::klvwnoUserDecision, B::Declined, {}, "Not opened: you chose not to open the book Prices.xlsx"},
        {klv::klvwnoUserDecision, B::InternetDeclined, {},
         "Not opened: the book Prices.xlsx is at an internet address, which the options do not let Kelvor access"},
        {klv::klvWNOCircularReference, B::Circular, {}, "Not opened: the book Prices.xlsx contains a circular reference"},
        {klv::klvwnoNotFound, B::NotFound, {}, "Not opened: the file /data/other/Prices.xlsx was not found"},
        {klv::klvwnoDuplicateName, B::NameClash, {},
         "Not opened: the book Prices.xlsx has the same name as a book that is already open"},
        {klv::klvwnoOther, B::PasswordNotGiven, {}, "Not opened: the book Prices.xlsx needs its password"},
        {klv::klvwnoOther, B::WrongPassword, {}, "Not opened: the password given does not open the book Prices.xlsx"},
        {klv::klvwnoOther, B::Damaged, "not a zip archive", "Not opened: the book Prices.xlsx is damaged or is not a workbook"},
        {klv::klvwnoOther, B::OpenFailed, "Permission denied", "Not opened: the book Prices.xlsx cannot be read (Permission denied)"},
        {klv::klvwnoOther, B::OpenFailed, {}, "Not opened: the book Prices.xlsx cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        klv::MainModule::installNewBookLists();
        if (c.why >= 0)
            klv::recordLinkedBook(*elsewhere, c.why, {})->setBecause(c.because, c.hostReason);
        EXPECT_EQ(compose("R6"), c.text);
        EXPECT_EQ(map->Parts().Item("R6")->NormalColour(), colour::Red);
    }
    // Its book open (of that name, from whatever folder): the item is missing in it.
    const auto folder = std::filesystem::temp_directory_path() / ("kelvor-text-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    app->Workbooks()->Add()->SaveAs((folder / "Prices.xlsx").string());
    klv::MainModule::installNewBookLists();
    EXPECT_EQ(compose("R6"), "Does not exist");
    std::filesystem::remove_all(folder);
}

// A formula is never an input. Beside its formula its node tells that it names what does
// not exist (also where what intelligent drilling kept of it is a #REF!), that a lookup
// found nothing, or (highlighted) that what intelligent drilling kept of it names no cell;
// a constant holding an error is no missing reference but as #REF!.
TEST_F(TreePartTextTest, WhatAFormulaUsesIsToldBesideIt)
{
    show(Never, Never, Never, Always);
    auto options = std::make_shared<klv::DrillOptions>();
    options->setParseIf(klv::klvdrillusedsection);
    options->setParseLookup(klv::klvdrillusedsection);
    options->setParseIndex(klv::klvdrillusedsection);
    options->setParseIndirect(klv::klvDrillIndirectReal);
    klv::Parser parser;
    parser.setParseOptions(options);
    const struct {
        const char* formula;  // else a constant
        automation::Variant constant;
        const char* text;
        uint32_t colour;
    } cases[] = {
        {"=#REF!", {}, " (=#REF!) - Refers to cells or names that do not exist.", colour::Red},
        {"=NoSuchName+B1", {}, " (=NoSuchName+B1) - Refers to cells or names that do not exist.", colour::Red},
        {"=1/0", {}, " (=1/0)", colour::Red},
        {"=IF(B1>0,100,0)", {}, " (=IF(B1>0,100,0)) (The branch taken uses no cell.)", colour::Black},
        {"=VLOOKUP(-5,B1:B4,1)", {}, " (=VLOOKUP(-5,B1:B4,1)) - The value looked up was not found.", colour::Red},
        // What the narrowing kept is a #REF!: a cell that does not exist.
        {"=INDEX(B1:B4,9)", {}, " (=INDEX(B1:B4,9)) - Refers to cells or names that do not exist.", colour::Red},
        {"=INDIRECT(\"Nowhere!A1\")", {},
         " (=INDIRECT(\"Nowhere!A1\")) - Refers to cells or names that do not exist.", colour::Red},
        {nullptr, automation::Variant::error(automation::xlerr::Ref),
         " (#REF!) - Refers to cells or names that do not exist.", colour::Red},
        {nullptr, automation::Variant::error(automation::xlerr::NA), " (#N/A)", colour::Red},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula ? c.formula : c.text);
        const std::string key = "N" + std::to_string(++row);
        if (c.formula)
            sheet->Range("E3")->setFormula(c.formula);
        else
            sheet->Range("E3")->setValue(c.constant);
        auto item = rangePart("E3");
        if (!item->CheckedForPrecedents())
            parser.Parse(item);
        item->SetResultsValues();
        map->add("Root", key, item);
        EXPECT_EQ(compose(key, true), c.text);
        EXPECT_EQ(map->Parts().Item(key)->NormalColour(), c.colour);
    }
}

// The colour of the first state that holds: gone, in error, constant, unresolved.
TEST_F(TreePartTextTest, ColourOrderExistsHasErrorIsConstantIsUnknown)
{
    struct Case {
        bool exists, hasError, isConstant, isUnknown;
        uint32_t colour;
    } cases[] = {
        {false, false, true, true, colour::Red},     {true, true, true, true, colour::Red},
        {true, false, true, true, colour::DarkGreen}, {true, false, false, true, colour::Violet},
        {true, false, false, false, colour::Black},
    };
    auto item = rangePart("B5");
    auto part = map->add("Root", "R9", item);
    for (const auto& c : cases) {
        item->setExists(c.exists);
        item->setHasError(c.hasError);
        item->setIsUnknown(c.isUnknown);
        item->setCheckedForPrecedents(true);
        item->setIsConstant(c.isConstant);
        part->RefreshNodeColour();
        EXPECT_EQ(part->NormalColour(), c.colour);
        EXPECT_EQ(part->HighlightColour(), c.colour);
    }
}

TEST_F(TreePartTextTest, TheIntelligentDrillingNoteShowsOnlyWhileHighlighted)
{
    show(Always, Never, Never, Never);
    sales->setIntelligentDrillingUsed(true);
    sales->setDirectPrecedents(nullptr);
    EXPECT_EQ(compose("R2"), "Sales.Jan");
    EXPECT_EQ(compose("R2", true), "Sales.Jan (Refers only to cells that are blank or zero.)");
}

TEST_F(TreePartTextTest, HighlightAndTheItemsEventsRecomposeTheText)
{
    show(Always, Always, Lit, Never);
    auto part = map->Parts().Item("R2");
    auto* node = part->AssociatedNode();
    compose("R2");
    part->setHighlighted(true);
    EXPECT_EQ(node->Text(), "Sales.Jan [B5] = 100 ");
    EXPECT_TRUE(node->Bold());
    // The same value again changes nothing: the node keeps what was put on it.
    node->setText("untouched");
    part->setHighlighted(true);
    EXPECT_EQ(node->Text(), "untouched");

    // A new title, a new value and new results each compose again.
    sales->setTitle("Sales.Feb");
    EXPECT_EQ(node->Text(), "Sales.Feb [B5] = 100 ");
    node->setText("untouched");
    sheet->Range("B2")->setValue(35.0);
    sales->CheckForChanges();
    EXPECT_EQ(node->Text(), "Sales.Feb [B5] = 100 ");  // the shown text is read with the results
    node->setText("untouched");
    sales->ForceResultsRecalc();
    sales->SetResultsValues();
    EXPECT_NE(node->Text(), "untouched");
}

}  // namespace
