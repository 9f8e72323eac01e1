#include "formula/printer.h"

#include "formula/parser.h"

#include <gtest/gtest.h>

namespace xl::formula {
namespace {

std::string reprint(std::string_view text, RefStyle from, RefStyle to, int32_t row = 0, int32_t column = 0)
{
    ParseOptions po;
    po.style = from;
    po.row = row;
    po.column = column;
    auto r = parseFormula(text, po);
    if (!r)
        return "error: " + r.error;
    PrintOptions pr;
    pr.style = to;
    pr.row = row;
    pr.column = column;
    return printFormula(*r.formula, pr);
}

TEST(Printer, RoundTripsAsTheProgramShowsThem)
{
    const char* same[] = {
        "=1+2*3",
        "=SUM( A1 , B1 )",
        "=IF(A1>0,\"say \"\"hi\"\"\",FALSE)",
        "=  A1  +  B1",
        "=SUM(A1:B2 B1:C3)",
        "=SUM(A1:B2  B1:C3)",
        "=SUM((A1,B2),C3)",
        "=NOW( )",
        "=IF(A1,,)",
        "={1,-2.5;\"a\",TRUE}",
        "=#N/A",
        "=-A1%",
        "=$A$1:B$2+$A:$A+1:1",
        "=Sheet1:Sheet3!A1",
        "='My ''Data'''!B2",
        "='Sheet 1:Sheet 3'!A1",
        "='2019'!A1",
        "='A1'!A1",
        "=[Book.xlsx]Sheet1!A1",
        "='[My Book.xlsx]Sheet1'!A1",
        "='/folder/[Book.xlsx]Sheet1'!A1",
        "=[1]Sheet1!A1",
        // After a name and a colon a sheet keeps its quotes ("Rate:[1]Data!A2" reads as one
        // range of sheets); after a cell it needs none.
        "=SUM(Rate:'[1]Data'!A2)",
        "=Rate:'Data'!A2+Rate:'Sheet1:Sheet3'!A1+Rate:'Data'!#REF!",
        "=A2:[2]Data!A2+$A$2:Data!B3",
        // A sheet named again prints as it did, quoted again only where it stands after a range.
        "=Data!B1+Rate:'Data'!A2+Data!C3",
        "=Rate:'Data'!A2+Data!B1+'My Data'!A1+'My Data'!B2:C3",
        "=Ja!A1+Jb!A1+Jc!A1+Jd!A1+Je!A1+Jf!A1+Jg!A1+Jh!A1+Ji!A1+Ji!B1+Ja!B1",
        "=Book.xlsx!Rate",
        "='/folder/Book.xlsx'!Rate",
        "='/Book.xlsx'!Rate+'/[Book.xlsx]Sheet1'!A1+'/data//Book.xlsx'!Rate",
        "=[Prices]!Rate+'[My Prices]'!Rate+'/data/Rates:'!Rate",
        "=Sheet2!#REF!",
        "=App|'Doc 1'!Item",
        "=App|Topic!Item\n+1",
        "=foo(1)",
        "=XFD1048576",
        "=Z1+AA1+ZZ1+AAA1+$Z$1:AA2+Z:AA+ZZ:$AAA+1:$1048576",
        "=1E+20+0.5+1E-12",
        "=SUM(A1\n,B1)",
        "=Sheet1!A1:Sheet1!B2",
        "=A1:INDEX(B:B,2)",
        "=Sheet1!$A:$A,Sheet1!$1:$1",
        "=SUM(Table1[[#This Row],[Column1]:[Column3]])",
        "=SUBTOTAL(109,[Column']])+Table1[#Totals]+Table1[]",
        "=Table1[[#Headers],[#Data],[Amount]]",
        // Column names holding the characters that mark items keep their escapes.
        "=T['@Amount]+T[[#This Row],['@Amount]]+T[[#Data],[a'#b]:[c''d]]",
        "=T[x'[1']'@y]+T['#All]+SUM(['@])",
    };
    for (const char* f : same)
        EXPECT_EQ(reprint(f, RefStyle::A1, RefStyle::A1, 4, 4), f) << f;
}

TEST(Printer, NormalisesWhatTheProgramNormalises)
{
    EXPECT_EQ(reprint("=sum(a1,1.50,.5)+if(true,1e3)", RefStyle::A1, RefStyle::A1), "=SUM(A1,1.5,0.5)+IF(TRUE,1000)");
    EXPECT_EQ(reprint("=Sheet1!$a$1", RefStyle::A1, RefStyle::A1), "=Sheet1!$A$1");
    EXPECT_EQ(reprint("=SUM(B$2:$A1)+C:A+3:1", RefStyle::A1, RefStyle::A1, 5, 5), "=SUM($A1:B$2)+A:C+1:3");
    EXPECT_EQ(reprint("='Sheet1'!A1", RefStyle::A1, RefStyle::A1), "=Sheet1!A1");
    EXPECT_EQ(reprint("=_xlfn.IFNA(A1,0)", RefStyle::A1, RefStyle::A1), "=IFNA(A1,0)");
    EXPECT_EQ(reprint("=T[@Amount]+T[@[Unit Price]]+t[[A]]", RefStyle::A1, RefStyle::A1),
              "=T[[#This Row],[Amount]]+T[[#This Row],[Unit Price]]+t[A]");
    EXPECT_EQ(reprint("=T['@Amount]+T[@[UnhA]]+T[@['@x]]", RefStyle::A1, RefStyle::A1),
              "=T['@Amount]+T[[#This Row],[UnhA]]+T[[#This Row],['@x]]");
}

TEST(Printer, A1AndR1C1)
{
    struct Case {
        const char* a1;
        const char* r1c1;
    };
    // As seen from C3.
    const Case cases[] = {
        {"=C3", "=RC"},
        {"=A1+$A$1", "=R[-2]C[-2]+R1C1"},
        {"=$B4:D$10", "=R[1]C2:R10C[1]"},
        {"=A:A+$B:$C", "=C[-2]+C2:C3"},
        {"=3:3+$1:$5", "=R+R1:R5"},
        {"=Sheet2!D4", "=Sheet2!R[1]C[1]"},
        {"=SUM('/x/[B.xlsx]S'!$A$1:$A$9)", "=SUM('/x/[B.xlsx]S'!R1C1:R9C1)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reprint(c.a1, RefStyle::A1, RefStyle::R1C1, 2, 2), c.r1c1) << c.a1;
        EXPECT_EQ(reprint(c.r1c1, RefStyle::R1C1, RefStyle::A1, 2, 2), c.a1) << c.r1c1;
        EXPECT_EQ(reprint(c.r1c1, RefStyle::R1C1, RefStyle::R1C1, 2, 2), c.r1c1) << c.r1c1;
    }
    // A run of ranges whose parts are one row or column prints as it reads.
    for (const char* f : {"=C:C:C", "=Sheet2!R[1]:R:R[1]", "=C[-1]:C[-1]:C:C[2]", "=C:C:C+R:R:R", "=SUM(C :C)"})
        EXPECT_EQ(reprint(f, RefStyle::R1C1, RefStyle::R1C1, 2, 2), f) << f;
    // Sheets named like references are quoted in either style.
    EXPECT_EQ(reprint("='R1C1'!A1+'RC'!A1", RefStyle::A1, RefStyle::A1), "='R1C1'!A1+'RC'!A1");
}

// A sheet name that would read as something else (a logical value, a reference in either
// style, a number) is quoted, and every name reads back as itself in either style.
TEST(Printer, SheetNamesThatReadAsSomethingElseAreQuoted)
{
    const std::pair<const char*, bool> names[] = {
        {"TRUE", true},  {"false", true}, {"A1", true},    {"xfd1048576", true}, {"R1C1", true}, {"r2c", true},
        {"R", true},     {"C", true},     {"RC", true},    {"R5", true},         {"C12", true},  {"2024", true},
        {"1.5", true},   {".5", true},    {"1E5", true},   {"It's", true},       {"Sheet1", false},
        {"TRUEX", false}, {"Data_2", false}, {"XFE1", false}, {"RCX", false},  {"Calc", false},
        {"Año", false},   {"v1.2", false},   {"Q?", true},    {"a\\b", true},
    };
    for (const auto& [name, quoted] : names) {
        const std::string prefix = quoteSheetName(name);
        EXPECT_EQ(prefix.front() == '\'', quoted) << name;
        for (RefStyle style : {RefStyle::A1, RefStyle::R1C1}) {
            const std::string text = "=" + prefix + (style == RefStyle::A1 ? "!B2" : "!R2C2");
            EXPECT_EQ(reprint(text, style, style), text) << name;
            ParseOptions po;
            po.style = style;
            const auto parsed = parseFormula(text, po);
            ASSERT_TRUE(parsed) << text << ": " << parsed.error;
            ASSERT_EQ(parsed.formula->prefixes.size(), 1u) << text;
            EXPECT_EQ(parsed.formula->prefixes[0].firstSheet, name) << text;
        }
    }
}

// In R1C1 a word cut short at an offset's bracket is no name: "R[:C[0]" was read as the
// name "R[" to column C and printed as "R[:C", which does not read back.
TEST(Printer, R1C1BracketsNeverEndUpInAName)
{
    for (const char* text : {"=R[:C[0]", "=C[:C[0]", "=R[1]X", "=RC[1]:R[:C"})
        EXPECT_EQ(reprint(text, RefStyle::R1C1, RefStyle::R1C1).rfind("error: ", 0), 0u) << text;
    // Nor is a book whose file name holds a folder's "/" (it printed as another book).
    EXPECT_EQ(reprint("='/[/ndput]'!$C$3", RefStyle::A1, RefStyle::A1).rfind("error: ", 0), 0u);
    for (const char* text : {"=R[-1]C:R[1]C[2]", "=SUM(R:R[1])"})
        EXPECT_EQ(reprint(text, RefStyle::R1C1, RefStyle::R1C1, 5, 5), text) << text;
    // A sheet of another book keeps its quotes after a range operator (it read as a sheet
    // named "A2:[2]MISSING" once printed without them).
    for (const char* text : {"=A2:'[2]MISSING'!A2", "='[2]Data'!R1C1", "=R1C1:'[1]Data'!R2C2"})
        EXPECT_EQ(reprint(text, RefStyle::R1C1, RefStyle::R1C1, 5, 5), text) << text;
}

TEST(Printer, BooksInTheFormTheHostAsks)
{
    auto f = parseFormula("=[Book.xlsx]Sheet1!A1+[1]Data!B2+Book.xlsx!Rate").formula;
    PrintOptions open;
    EXPECT_EQ(printFormula(*f, open), "=[Book.xlsx]Sheet1!A1+[1]Data!B2+Book.xlsx!Rate");
    PrintOptions closed;
    closed.book = [](const BookSpec& b) {
        if (b.index == 1)
            return BookSpec{"/other", "Links.xlsx", 0};
        return BookSpec{"/folder", b.file, 0};
    };
    EXPECT_EQ(printFormula(*f, closed),
              "='/folder/[Book.xlsx]Sheet1'!A1+'/other/[Links.xlsx]Data'!B2+'/folder/Book.xlsx'!Rate");
    // The book itself: its sheets as the formula's own, its name with "[0]!" (a name
    // of the sheet's would be read instead of a bare "Rate").
    PrintOptions own;
    own.book = [](const BookSpec&) { return BookSpec{}; };
    EXPECT_EQ(printFormula(*f, own), "=Sheet1!A1+Data!B2+[0]!Rate");
    own.ownBook = "My Book.xlsx";
    EXPECT_EQ(printFormula(*f, own), "=Sheet1!A1+Data!B2+'My Book.xlsx'!Rate");
    for (const char* bracketed : {"plan [v2].xlsx", "x[1].xlsx", "a]b.xlsx"}) {
        own.ownBook = bracketed;
        EXPECT_EQ(printFormula(*f, own), "=Sheet1!A1+Data!B2+[0]!Rate") << bracketed;
    }
}

// A formula read from a file keeps the prefixes the file gave its functions and names,
// for a save, whether or not the function is known; the program shows it without them.
TEST(Printer, FilePrefixesAsRead)
{
    const char* texts[] = {
        "_xlfn.ENCODEURL(\"a b\")",
        "_xlfn.DISPIMG(\"ID_1\",1)",
        "_xlfn._xlws.PY(0,1,A1)",
        "_xlfn.SOMENEWFN(_xlpm.q)+_xlfn.LET(_xlpm.x,1,_xlpm.x)",
        "_xlfn.LET(_xlpm.f,_xlfn.LAMBDA(_xlpm.n,_xlpm.n*2),_xlpm.f(A1))",
        "ECMA.CEILING(B2,2)+_XLFN.IFS(TRUE,1)",
        "[0]!Rate*10",
    };
    for (const char* text : texts) {
        ParseOptions po;
        po.filePrefixes = true;
        const auto parsed = parseFormula(text, po);
        ASSERT_TRUE(parsed) << text << ": " << parsed.error;
        EXPECT_TRUE(parsed.formula->prefixesAsRead);
        PrintOptions file;
        file.leadingEquals = false;
        file.filePrefixes = true;
        EXPECT_EQ(printFormula(*parsed.formula, file), text);
        PrintOptions shown;
        const std::string program = printFormula(*parsed.formula, shown);
        EXPECT_EQ(program.find("_xl"), std::string::npos) << program;
        EXPECT_EQ(program.find("_XL"), std::string::npos) << program;
    }
    // A LET name holding a LAMBDA is called, never the function of its name.
    ParseOptions po;
    po.filePrefixes = true;
    const auto let = parseFormula("_xlfn.LET(_xlpm.sum,_xlfn.LAMBDA(_xlpm.n,_xlpm.n),_xlpm.sum(1))", po);
    ASSERT_TRUE(let);
    int calls = 0;
    for (const auto& n : let.formula->nodes)
        if (n.kind == NodeKind::Function && let.formula->strings[n.index] == "sum") {
            EXPECT_EQ(n.function, nullptr);
            ++calls;
        }
    EXPECT_EQ(calls, 1);
}

TEST(Printer, RelativeReferencesWrapAroundTheGrid)
{
    // A name's "cell above", written from A2, seen from row 1 (the program shows it so too).
    auto above = parseFormula("=Sheet1!A1", {RefStyle::A1, 1, 0}).formula;
    PrintOptions at;
    EXPECT_EQ(printFormula(*above, at), "=Sheet1!A1048576");
    auto left = parseFormula("=R[-1]C[-1]", {RefStyle::R1C1, 0, 0}).formula;
    EXPECT_EQ(printFormula(*left, at), "=XFD1048576");
}

}  // namespace
}  // namespace xl::formula
