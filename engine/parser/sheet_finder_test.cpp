// Sheets remembered from one formula to the next: a parser that has read formulas
// before gives what a new parser gives, whatever became of the sheets in between.

#include "engine/parser/parser_test_support.h"

#include <functional>

using namespace klv;
using automation::Variant;
using klv::test::labels;
using klv::test::ParserTest;

namespace {

class SheetsMet : public ParserTest {
public:  // for the changes of the table below
    using ParserTest::addSheet;
    using ParserTest::sheet2;
    xl::WorkbookPtr other;

protected:
    void SetUp() override
    {
        ParserTest::SetUp();
        sheet2->setName("Data");
        set("A1", 5.0, sheet2);
        other = app->Workbooks()->Add();  // Book2, with a sheet "Data" of its own
        auto otherData = other->Worksheets()->worksheet(1);
        otherData->setName("Data");
        otherData->Range("A1")->setValue(9.0);
    }

    // The formula's precedents with their values, and whether the formula was found in
    // error, as a parser reads them in Z100 (readAt: in the cell given, as it stands).
    std::string read(Parser& p, const std::string& formula)
    {
        cell("Z100")->setFormula(formula);
        return readAt(p, "Z100");
    }
    std::string readAt(Parser& p, const std::string& at)
    {
        auto part = rangePart(at);
        p.Parse(part);
        std::string s = labels(part->DirectPrecedents(), book->Name());
        if (auto list = part->DirectPrecedents())
            for (const auto& q : *list)
                s += " =" + q->value().toString();
        return s + (part->HasError() ? " (error)" : "");
    }
};

struct Change {
    const char* what;
    std::function<void(SheetsMet&)> change;  // between the two readings
    const char* formula;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.what; }

class SheetChanges : public SheetsMet, public ::testing::WithParamInterface<Change> {};

TEST_P(SheetChanges, AParserThatMetTheSheetsBeforeReadsWhatANewParserReads)
{
    read(*parser, "=Data!A1+[Book2]Data!A1");  // both sheets met once
    GetParam().change(*this);
    Parser fresh;
    fresh.setParseOptions(options);
    const std::string expected = read(fresh, GetParam().formula);
    EXPECT_EQ(read(*parser, GetParam().formula), expected);
}

// The same for the cells of a formula shared down a column, read from its shape once the
// parser has met two of its cells: the change comes between the cells of one shape.
TEST_P(SheetChanges, SharedFormulaCellsAfterTheChangeReadAsANewParserReadsThem)
{
    const std::string formula = std::string(GetParam().formula) + "+A1";
    cell("Y1:Y6")->setFormula(Variant(formula));
    for (const char* at : {"Y1", "Y2", "Y3"})
        readAt(*parser, at);
    GetParam().change(*this);
    Parser fresh;
    fresh.setParseOptions(options);
    for (const char* at : {"Y4", "Y5", "Y6"})
        EXPECT_EQ(readAt(*parser, at), readAt(fresh, at)) << at;
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetChanges,
    ::testing::Values(
        Change{"NothingChanged", [](SheetsMet&) {}, "=Data!A1"},
        Change{"NameInAnotherCase", [](SheetsMet&) {}, "=DATA!A1+data!A1"},
        Change{"Renamed", [](SheetsMet& t) { t.sheet2->setName("Old"); }, "=Data!A1"},
        Change{"RenamedAndANewSheetTookItsName",
               [](SheetsMet& t) {
                   t.sheet2->setName("Old");
                   auto fresh = t.addSheet();
                   fresh->setName("Data");
                   fresh->Range("A1")->setValue(7.0);
               },
               "=Data!A1+Old!A1"},
        Change{"Deleted", [](SheetsMet& t) { t.sheet2->Delete(); }, "=Data!A1"},
        Change{"SameNameInAnotherBook", [](SheetsMet&) {}, "=[Book2]Data!A1+Data!A1"},
        Change{"OtherBooksSheetRenamed", [](SheetsMet& t) { t.other->Worksheets()->worksheet(1)->setName("X"); },
               "=[Book2]Data!A1+[Book2]X!A1"}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.what); });

}  // namespace
