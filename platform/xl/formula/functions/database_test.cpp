#include "formula/functions/test_workbook.h"

#include <gtest/gtest.h>

using namespace xl::functions::testing;
using E = xl::formula::ErrorValue;

namespace {

// The orchard list: criteria in A1:F3, the database in A5:E11.
void orchard(TestWorkbook& book)
{
    book.column("A1", {"Tree", "=Apple", "=Pear"});
    book.column("B1", {"Height", ">10"});
    book.column("C1", {"Age"});
    book.column("D1", {"Yield"});
    book.column("E1", {"Profit"});
    book.column("F1", {"Height", "<16"});
    book.column("A5", {"Tree", "Apple", "Pear", "Cherry", "Apple", "Pear", "Apple"});
    book.column("B5", {"Height", 18.0, 12.0, 13.0, 14.0, 9.0, 8.0});
    book.column("C5", {"Age", 20.0, 12.0, 14.0, 15.0, 8.0, 9.0});
    book.column("D5", {"Yield", 14.0, 10.0, 9.0, 10.0, 8.0, 6.0});
    book.column("E5", {"Profit", 105.0, 96.0, 105.0, 75.0, 76.8, 45.0});
}

}  // namespace

TEST(Database, TotalsOfTheMatchingRecords)
{
    TestWorkbook book;
    orchard(book);
    EXPECT_FORMULAS(book,
        {"DCOUNT(A5:E11,\"Age\",A1:F2)", 1.0},
        {"DCOUNTA(A5:E11,\"Profit\",A1:F2)", 1.0},
        {"DMAX(A5:E11,\"Profit\",A1:F3)", 96.0},
        {"DMIN(A5:E11,\"Profit\",A1:B2)", 75.0},
        {"DSUM(A5:E11,\"Profit\",A1:A2)", 225.0},
        {"DSUM(A5:E11,\"Profit\",A1:F2)", 75.0},
        {"DPRODUCT(A5:E11,\"Yield\",A1:F2)", 10.0},
        {"DPRODUCT(A5:E11,\"Yield\",A1:A2)", 840.0},
        {"DAVERAGE(A5:E11,\"Yield\",A1:B2)", 12.0},
        {"DAVERAGE(A5:E11,3,A5:E11)", 13.0},  // every record matches itself
        {"DSTDEV(A5:E11,\"Yield\",A1:A3)", 2.96647939483827},
        {"DSTDEVP(A5:E11,\"Yield\",A1:A3)", 2.65329983228432},
        {"DVAR(A5:E11,\"Yield\",A1:A3)", 8.8},
        {"DVARP(A5:E11,\"Yield\",A1:A3)", 7.04},
        {"DGET(A5:E11,\"Yield\",A1:A3)", E::Num},  // several records
        {"DGET(A5:E11,\"Yield\",A1:F2)", 10.0},
        {"DGET(A5:E11,\"Tree\",B1:B2)", E::Num},
        // Field as a heading in any case or as a column number; anything else #VALUE!.
        {"DSUM(A5:E11,\"profit\",A1:A2)", 225.0},
        {"DSUM(A5:E11,5.9,A1:A2)", 225.0},
        {"DSUM(A5:E11,6,A1:A2)", E::Value},
        {"DSUM(A5:E11,0,A1:A2)", E::Value},
        {"DSUM(A5:E11,\"Weight\",A1:A2)", E::Value},
        {"DSUM(A5:E11,TRUE,A1:A2)", E::Value},
        {"DSUM(A5:E11,NA(),A1:A2)", E::NA},
        // DCOUNT and DCOUNTA without a field count the matching records.
        {"DCOUNT(A5:E11,,A1:A3)", 5.0},
        {"DCOUNTA(A5:E11,,A1:A2)", 3.0},
        {"DCOUNT(A5:E11,\"Tree\",A1:A3)", 0.0},
        {"DCOUNTA(A5:E11,\"Tree\",A1:A3)", 5.0},
        // Criteria with only a heading row are no criteria range.
        {"DSUM(A5:E11,\"Profit\",A1:F1)", E::Value},
        {"DSUM((A5:E11,A1),\"Profit\",A1:A2)", E::Value},
    );
}

TEST(Database, CriteriaAsTheProgramsReadThem)
{
    TestWorkbook book;
    orchard(book);
    book.column("H1", {"Tree", "P"});         // a text begins the value
    book.column("I1", {"Tree", "Ch*y"});      // wildcards
    book.column("J1", {"Tree"});              // an empty row: every record
    book.column("K1", {"Profit", 105.0});     // a number is equal
    book.column("L1", {"Profit", "<>105"});
    book.column("M1", {"Nothing", false});    // a heading of no column: the value's truth
    book.column("N1", {"Tree", "=apple"});    // case is ignored
    book.column("O1", {"Tree", "Pear", "Apple"});
    EXPECT_FORMULAS(book,
        {"DSUM(A5:E11,\"Profit\",H1:H2)", 172.8},
        {"DSUM(A5:E11,\"Profit\",I1:I2)", 105.0},
        {"DSUM(A5:E11,\"Profit\",J1:J2)", 502.8},
        {"DCOUNT(A5:E11,\"Profit\",K1:K2)", 2.0},
        {"DCOUNT(A5:E11,\"Profit\",L1:L2)", 4.0},
        {"DCOUNT(A5:E11,\"Profit\",M1:M2)", 0.0},
        {"DCOUNT(A5:E11,\"Profit\",N1:N2)", 3.0},
        {"DCOUNT(A5:E11,\"Profit\",O1:O3)", 5.0},  // rows are alternatives
        {"DCOUNT(A5:E11,\"Profit\",O1:O4)", 6.0},  // the empty fourth row takes all
        {"DCOUNT(A5:E11,\"Profit\",J:J)", 6.0},    // whole columns reach empty rows
        {"DAVERAGE(A5:E11,\"Profit\",I1:I2)", 105.0},
        {"DAVERAGE(A5:E11,\"Profit\",M1:M2)", E::Div0},
        {"DSTDEV(A5:E11,\"Profit\",I1:I2)", E::Div0},
        {"DMAX(A5:E11,\"Profit\",M1:M2)", 0.0},
        {"DGET(A5:E11,\"Profit\",M1:M2)", E::Value},  // no record
        {"DGET(A5:E11,\"Age\",I1:I2)", 14.0},
    );
}
