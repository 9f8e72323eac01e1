// Precedents against the host's own reading: each case builds a small book through the
// host, puts a formula in it, checks the value the host computes and then the precedents
// the parser gives. Where the two disagree the map is wrong, so every case holds both.

#include "engine/parser/parser_test_support.h"

#include <xl/xl.h>

#include <functional>

using namespace klv;
using automation::Variant;

namespace {

class HostCases : public klv::test::ParserTest {
protected:
    // A new book for the case: Sheet2 then Sheet1 in tab order, Sheet1 active.
    void newBook()
    {
        book = app->Workbooks()->Add();
        sheet = book->Worksheets()->worksheet(1);
        sheet2 = addSheet();
        sheet->Activate();
    }
    // "Sheet2!C1" for a cell, the host's own text of a name ("Sheet2!Loc" for a sheet's).
    static std::string label(ModelPart& p)
    {
        if (p.ObjectType() == "Name")
            if (auto n = automation::objectAs<xl::Name>(p.UnderlyingObject()))
                return n->Name_();
        return p.WorkSheetName() + "!" + p.AddressShort();
    }
    static std::string labels(const std::shared_ptr<ModelParts>& parts)
    {
        if (!parts)
            return "(none)";
        std::string s;
        for (const auto& p : *parts)
            s += (s.empty() ? "" : " ") + label(*p);
        return s;
    }
    void put(const xl::WorksheetPtr& ws, const std::string& a1, double v) { ws->Range(a1)->setValue(Variant(v)); }
};

TEST_F(HostCases, PrecedentsAreWhatTheHostReads)
{
    struct Case {
        const char* what;
        std::function<void()> build;  // the case's cells and names
        bool onSheet2;                          // else the formula stands on Sheet1
        const char* formula;
        double hostValue;
        const char* precedents;
        bool hasError = false;
        std::function<void(DrillOptions&)> options = nullptr;
    };
    auto twoLocals = [this] {
        put(sheet, "C1", 3);
        put(sheet2, "C1", 7);
        sheet->Names()->Add("Loc", "=Sheet1!$C$1");
        sheet2->Names()->Add("Loc", "=Sheet2!$C$1");
    };
    auto bookAndSheetRate = [this] {
        put(sheet, "D1", 0.1);
        put(sheet, "D2", 0.2);
        book->Names()->Add("Rate", "=Sheet1!$D$1");
        sheet->Names()->Add("Rate", "=Sheet1!$D$2");
    };
    auto onBothSheets = [this] {
        put(sheet, "A1", 1);
        put(sheet2, "A1", 10);
    };
    auto block = [this] {
        for (int r = 1; r <= 5; ++r)
            for (const char* c : {"A", "B", "C"})
                put(sheet2, std::string(c) + std::to_string(r), r * 10 + (c[0] - 'A'));
    };
    auto lookupBlock = [this] {
        for (int r = 1; r <= 3; ++r) {
            put(sheet, "A" + std::to_string(r), r);
            put(sheet, "B" + std::to_string(r), r * 100);
        }
    };
    auto narrowLookups = [](DrillOptions& o) { o.setParseLookup(klvdrillusedsection); };
    const Case cases[] = {
        // 1. A sheet's own name is read before the book's; another sheet's is never read.
        {"own sheet's name among two sheets' names", twoLocals, true, "=Loc", 7, "Sheet2!Loc"},
        {"own sheet's name among two, from Sheet1", twoLocals, false, "=Loc*2", 6, "Sheet1!Loc"},
        {"own sheet's name over the book's", bookAndSheetRate, false, "=Rate", 0.2, "Sheet1!Rate"},
        {"the book's name where the sheet has none", bookAndSheetRate, true, "=Rate", 0.1, "Rate"},
        {"another sheet's own name is none here",
         [this] {
             put(sheet, "C1", 3);
             sheet->Names()->Add("Loc", "=Sheet1!$C$1");
         },
         true, "=Loc", 0, "", true},
        // 2. A span of sheets, whichever end is written first.
        {"3-D span in tab order", onBothSheets, false, "=SUM(Sheet2:Sheet1!A1)", 11, "Sheet2!A1 Sheet1!A1"},
        {"3-D span in reverse tab order", onBothSheets, false, "=SUM(Sheet1:Sheet2!A1)", 11, "Sheet2!A1 Sheet1!A1"},
        {"quoted 3-D span in reverse", onBothSheets, false, "=SUM('Sheet1:Sheet2'!A1)", 11, "Sheet2!A1 Sheet1!A1"},
        // 3. The zero filter reads the cell a one-cell name refers to.
        {"a name of a cell holding 0 hidden with the zeros",
         [this] {
             put(sheet, "D1", 0);
             put(sheet, "B1", 4);
             book->Names()->Add("Rate", "=Sheet1!$D$1");
         },
         false, "=Rate+B1", 4, "Sheet1!B1", false, [](DrillOptions& o) { o.setShowZeros(false); }},
        {"a name of a cell holding 5 kept with the zeros hidden",
         [this] {
             put(sheet, "D1", 5);
             put(sheet, "B1", 0);
             book->Names()->Add("Rate", "=Sheet1!$D$1");
         },
         false, "=Rate+B1", 5, "Rate", false, [](DrillOptions& o) { o.setShowZeros(false); }},
        // 4. LET variables are neither names nor errors; their values' references count.
        {"LET variable", [this] { put(sheet, "A1", 3); }, false, "=LET(x,A1,x*2)", 6, "Sheet1!A1"},
        {"LET variables one after another",
         [this] {
             put(sheet, "A1", 3);
             put(sheet, "B1", 4);
         },
         false, "=LET(x, A1, y, x+B1, Total, y*x, Total+1)", 22, "Sheet1!A1 Sheet1!B1"},
        {"LET variable shadows a defined name",
         [this] {
             put(sheet, "A1", 3);
             put(sheet, "D1", 100);
             book->Names()->Add("x", "=Sheet1!$D$1");
         },
         false, "=LET(x,A1,x*2)+x", 106, "Sheet1!A1 x"},
        {"a misspelt name beside LET is still an error", [this] { put(sheet, "A1", 3); }, false,
         "=LET(x,A1,x*2)+Nowhere", 0, "Sheet1!A1", true},
        // 5. Intersections, qualified or not, are the cells both ranges share.
        {"intersection", block, true, "=SUM(A1:B5 B2:C3)", 21 + 31, "Sheet2!B2 Sheet2!B3"},
        {"sheet-qualified intersection", block, false, "=SUM(Sheet2!A1:B5 Sheet2!B2:C3)", 21 + 31,
         "Sheet2!B2 Sheet2!B3"},
        {"quoted sheet-qualified intersection", block, false, "=SUM('Sheet2'!A1:B5 'Sheet2'!B2:C3)", 21 + 31,
         "Sheet2!B2 Sheet2!B3"},
        // 6. LOOKUP's array form over a block the narrowing cannot read keeps the block.
        {"LOOKUP array form over two columns", lookupBlock, false, "=LOOKUP(2,A1:B3)", 200,
         "Sheet1!A1 Sheet1!B1 Sheet1!A2 Sheet1!B2 Sheet1!A3 Sheet1!B3", false, narrowLookups},
        {"LOOKUP array form over one column", lookupBlock, false, "=LOOKUP(2,A1:A3)", 2, "Sheet1!A2", false,
         narrowLookups},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.formula);
        newBook();
        c.build();
        options = std::make_shared<DrillOptions>();
        if (c.options)
            c.options(*options);
        parser->setParseOptions(options);
        const xl::WorksheetPtr at = c.onSheet2 ? sheet2 : sheet;
        at->Range("Z100")->setFormula(Variant(c.formula));
        const Variant value = at->Range("Z100")->Value();
        if (c.hasError)
            EXPECT_TRUE(value.isError());
        else
            EXPECT_NEAR(value.toDouble(), c.hostValue, 1e-9) << automation::typeName(value);
        auto part = ModelPart::make(at->Range("Z100"), "Range");
        parser->Parse(part);
        EXPECT_EQ(labels(part->DirectPrecedents()), c.precedents);
        EXPECT_EQ(part->HasError(), c.hasError);
    }
    EXPECT_TRUE(trap.reports.empty());
}

// Whole columns and rows, and blocks, end at the sheet's used area: the cells past its
// last row and column hold nothing and change nothing the host computes.
TEST_F(HostCases, ReferencesEndAtTheUsedArea)
{
    newBook();
    for (int r = 1; r <= 4; ++r)
        put(sheet, "A" + std::to_string(r), r);
    put(sheet, "C2", 9);  // the used area: A1:C4
    options->setParseIndirect(klvDrillIndirectReal);
    options->setParseSumif(klvdrillusedsection);
    struct Case {
        const char* formula;
        double hostValue;
        const char* precedents;
    } cases[] = {
        {"=SUM(A:A)", 10, "Sheet1!A1 Sheet1!A2 Sheet1!A3 Sheet1!A4"},
        {"=SUM($A:$B)", 10, "Sheet1!A1 Sheet1!B1 Sheet1!A2 Sheet1!B2 Sheet1!A3 Sheet1!B3 Sheet1!A4 Sheet1!B4"},
        {"=SUM(2:2)", 11, "Sheet1!A2 Sheet1!B2 Sheet1!C2"},
        {"=SUM(A3:A1000)", 7, "Sheet1!A3 Sheet1!A4"},
        {"=SUM(E1:F9)", 0, ""},
        {"=E7+A1", 1, "Sheet1!E7 Sheet1!A1"},  // a single cell stays what it is
        {"=SUM(INDIRECT(\"A:A\"))", 10, "Sheet1!A1 Sheet1!A2 Sheet1!A3 Sheet1!A4"},
        {"=SUMIF(A:A,\">2\")", 7, "Sheet1!A3 Sheet1!A4"},
        {"=SUMIF(A:A,\">2\",B:B)", 0, "Sheet1!B3 Sheet1!B4"},
        {"=SUMIF(A:A,\">2\",E:E)", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        sheet->Range("C1")->setFormula(Variant(c.formula));
        EXPECT_NEAR(sheet->Range("C1")->Value().toDouble(), c.hostValue, 1e-9);
        auto part = ModelPart::make(sheet->Range("C1"), "Range");
        parser->Parse(part);
        EXPECT_EQ(labels(part->DirectPrecedents()), c.precedents);
        EXPECT_FALSE(part->HasError());
    }
    // A shared formula read by its steps ends its blocks there too.
    sheet->Range("D1:D3")->setFormula(Variant("=SUM(A1:B100)"));
    for (const char* at : {"D1", "D2", "D3"}) {
        auto part = ModelPart::make(sheet->Range(at), "Range");
        parser->Parse(part);
        EXPECT_EQ(part->DirectPrecedents()->Count(), std::string(at) == "D1" ? 8 : std::string(at) == "D2" ? 6 : 4) << at;
    }
    EXPECT_TRUE(trap.reports.empty());
}

}  // namespace
