#include "formula/functions/test_workbook.h"

#include <gtest/gtest.h>

using namespace xl::functions::testing;
using E = xl::formula::ErrorValue;

TEST(Engineering, DeltaGestepAndTheErrorFunction)
{
    TestWorkbook book;
    book.column("A1", {"5", true, Value()});
    EXPECT_FORMULAS(book,
        {"DELTA(5,4)", 0.0},
        {"DELTA(5,5)", 1.0},
        {"DELTA(0.5,0)", 0.0},
        {"DELTA(0)", 1.0},
        {"DELTA(A1,5)", 1.0},  // number text coerces
        {"DELTA(A3)", 1.0},    // an empty cell is 0
        {"DELTA(A2,1)", E::Value},  // no logical values
        {"DELTA(TRUE,1)", E::Value},
        {"DELTA(\"x\")", E::Value},
        {"GESTEP(5,4)", 1.0},
        {"GESTEP(5,5)", 1.0},
        {"GESTEP(-4,-5)", 1.0},
        {"GESTEP(-1)", 0.0},
        {"GESTEP(1,NA())", E::NA},
        {"ERF(0.745)", 0.7079289200957377},
        {"ERF(1)", 0.8427007929497149},
        {"ERF(0.5,1)", 0.3222009151366684},
        {"ERF(1,0.5)", -0.3222009151366684},
        {"ERF(-1)", -0.8427007929497149},
        {"ERF(TRUE)", E::Value},
        {"ERF.PRECISE(0.745)", 0.7079289200957377},
        {"ERF.PRECISE(1)", 0.8427007929497149},
        {"ERFC(1)", 0.15729920705028513},
        {"ERFC(-1)", 1.842700792949715},
        {"ERFC.PRECISE(1)", 0.15729920705028513},
        {"ERFC(\"a\")", E::Value},
        {"SUM(ERF({1,-1}))", 0.0},
    );
}

TEST(Engineering, BitwiseOperations)
{
    TestWorkbook book;
    EXPECT_FORMULAS(book,
        {"BITAND(1,5)", 1.0},
        {"BITAND(13,25)", 9.0},
        {"BITOR(23,10)", 31.0},
        {"BITXOR(5,3)", 6.0},
        {"BITAND(281474976710655,1)", 1.0},
        {"BITAND(281474976710656,1)", E::Num},  // past 48 bits
        {"BITAND(-1,1)", E::Num},
        {"BITOR(1.5,1)", E::Num},
        {"BITXOR(TRUE,1)", E::Value},
        {"BITLSHIFT(4,2)", 16.0},
        {"BITLSHIFT(4,-2)", 1.0},
        {"BITRSHIFT(13,2)", 3.0},
        {"BITRSHIFT(13,-2)", 52.0},
        {"BITRSHIFT(13,2.9)", 3.0},
        {"BITLSHIFT(1,47)", 140737488355328.0},
        {"BITLSHIFT(1,48)", E::Num},
        {"BITRSHIFT(1,54)", E::Num},
        {"BITRSHIFT(1,53)", 0.0},
        {"BITLSHIFT(-1,1)", E::Num},
        {"BITLSHIFT(\"x\",1)", E::Value},
    );
}

TEST(Engineering, NumberBases)
{
    TestWorkbook book;
    book.column("A1", {"1100100", 1100100.0, true, Value()});
    EXPECT_FORMULAS(book,
        {"BIN2DEC(1100100)", 100.0},
        {"BIN2DEC(1111111111)", -1.0},
        {"BIN2DEC(A1)", 100.0},
        {"BIN2DEC(A2)", 100.0},
        {"BIN2DEC(A3)", E::Value},
        {"BIN2DEC(A4)", 0.0},
        {"BIN2DEC(12)", E::Num},
        {"BIN2DEC(11111111111)", E::Num},  // eleven digits
        {"BIN2HEX(11111011,4)", "00FB"},
        {"BIN2HEX(1110)", "E"},
        {"BIN2HEX(1111111111)", "FFFFFFFFFF"},
        {"BIN2HEX(1111111111,2)", "FFFFFFFFFF"},  // places do not limit a negative
        {"BIN2HEX(11111011,1)", E::Num},
        {"BIN2HEX(1,0)", E::Num},
        {"BIN2HEX(1,11)", E::Num},
        {"BIN2HEX(1,\"x\")", E::Value},
        {"BIN2HEX(1,2.9)", "01"},
        {"BIN2OCT(1001,3)", "011"},
        {"BIN2OCT(1100100)", "144"},
        {"BIN2OCT(1111111111)", "7777777777"},
        {"DEC2BIN(9,4)", "1001"},
        {"DEC2BIN(-100)", "1110011100"},
        {"DEC2BIN(511)", "111111111"},
        {"DEC2BIN(512)", E::Num},
        {"DEC2BIN(-512)", "1000000000"},
        {"DEC2BIN(-513)", E::Num},
        {"DEC2BIN(9.9)", "1001"},
        {"DEC2BIN(TRUE)", E::Value},
        {"DEC2HEX(100,4)", "0064"},
        {"DEC2HEX(-54)", "FFFFFFFFCA"},
        {"DEC2HEX(28)", "1C"},
        {"DEC2HEX(64,1)", E::Num},
        {"DEC2HEX(549755813887)", "7FFFFFFFFF"},
        {"DEC2HEX(549755813888)", E::Num},
        {"DEC2OCT(58,3)", "072"},
        {"DEC2OCT(-100)", "7777777634"},
        {"DEC2OCT(536870912)", E::Num},
        {"HEX2BIN(\"F\",8)", "00001111"},
        {"HEX2BIN(\"B7\")", "10110111"},
        {"HEX2BIN(\"FFFFFFFFFF\")", "1111111111"},
        {"HEX2BIN(\"1FF\")", "111111111"},
        {"HEX2BIN(\"200\")", E::Num},
        {"HEX2BIN(\"FFFFFFFDFF\")", E::Num},
        {"HEX2DEC(\"A5\")", 165.0},
        {"HEX2DEC(\"a5\")", 165.0},
        {"HEX2DEC(\"FFFFFFFF5B\")", -165.0},
        {"HEX2DEC(\"3DA408B9\")", 1034160313.0},
        {"HEX2DEC(\"G\")", E::Num},
        {"HEX2OCT(\"F\",3)", "017"},
        {"HEX2OCT(\"3B4E\")", "35516"},
        {"HEX2OCT(\"FFFFFFFF00\")", "7777777400"},
        {"HEX2OCT(\"20000000\")", E::Num},
        {"OCT2BIN(3,3)", "011"},
        {"OCT2BIN(7777777000)", "1000000000"},
        {"OCT2BIN(1000)", E::Num},
        {"OCT2DEC(54)", 44.0},
        {"OCT2DEC(7777777533)", -165.0},
        {"OCT2DEC(8)", E::Num},
        {"OCT2HEX(100,4)", "0040"},
        {"OCT2HEX(7777777533)", "FFFFFFFF5B"},
        {"DEC2HEX(NA())", E::NA},
    );
}
