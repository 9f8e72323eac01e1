// A second opinion on the function library from another spreadsheet program, where
// one is installed (the test is skipped otherwise; KELVOR_SOFFICE names a program
// elsewhere): a book of formulas saved by the host is recalculated by the other
// program on loading, and both give the same values. The formulas are those where
// the other program follows the documented results; where it does not (logical
// values given to the add-in functions, COT(0), ROMAN's TRUE and FALSE, IRR from a
// guess far from the rate, TYPE of a logical value, approximate MATCH over numbers and
// texts, AND and OR of a text "TRUE", FACTDOUBLE/GCD/LCM of -0.5, TEXT's "0,## ##, ##"...),
// the function tests hold the documented values.

#include "xl/application.h"
#include "xl/range.h"
#include "xl/sheets.h"
#include "xl/workbook.h"
#include "xl/workbooks.h"
#include "xl/worksheet.h"

#include "xlsx/second_opinion.h"

#include <gtest/gtest.h>

#include <string>

namespace xl::xlsx {
namespace {

using namespace second_opinion;

const char* const kFormulas[] = {
    // Logical, lookup and information functions.
    "IFS(1>2,\"a\",2>1,\"b\")", "IFS(FALSE,1)", "IFS(\"x\",1)", "SWITCH(2,1,\"a\",2,\"b\")", "SWITCH(3,1,\"a\",\"d\")",
    "SWITCH(3,1,\"a\")", "SWITCH(\"B\",\"b\",1,2)", "XOR(TRUE,TRUE,TRUE)", "XOR(1,0,1)",
    "OR(\"x\",1)", "AND(TRUE,1/0)", "MATCH(4,{9,7,5,3,1},-1)", "MATCH(10,{9,7,5,3,1},-1)",
    "MATCH(3.5,{1,2,3,\"b\",\"c\",\"d\"},1)", "MATCH(\"bb\",{1,2,3,\"b\",\"c\",\"d\"},1)",
     "MATCH(99999,{1,2,3,\"b\",\"c\",\"d\"},1)",
    "LOOKUP(2,1/({1,0,1,0}>0),{\"a\",\"b\",\"c\",\"d\"})", "VLOOKUP(6,{1,\"a\";5,\"b\";9,\"c\"},2,-2)",
    "VLOOKUP(6,{1,\"a\";5,\"b\";9,\"c\"},2,0)", "HLOOKUP(5,{1,5;\"a\",\"b\"},2,FALSE)",
    "SUM(VLOOKUP(5,{1,2,3;5,6,7},{2,3},FALSE))", "INDEX({1,2;3,4},2,1)", "SUM(INDEX({1,2;3,4},{1,2},{2,1}))",
    "SUMPRODUCT(TRANSPOSE({1,2,3}),{1;2;3})", "ROWS(TRANSPOSE({1,2,3}))", "AREAS((A1,B2,C3:D4))",
    "HYPERLINK(\"http://example.com\",\"go\")", "HYPERLINK(\"http://example.com\")", "ISEVEN(2.9)", "ISODD(-3.7)",
    "ISNONTEXT(1)", "ISNONTEXT(\"1\")", "TYPE({1,2})", "TYPE(\"a\")", "TYPE(1/0)",
    "ERROR.TYPE(1/0)", "ERROR.TYPE(NA())", "ERROR.TYPE(#REF!)", "ERROR.TYPE(1)", "N(TRUE)", "N(\"7\")", "T(1)",
    "T(\"a\")", "CELL(\"row\",B7)", "CELL(\"col\",B7)", "CELL(\"address\",B7)", "CELL(\"contents\",B7)",
    "CELL(\"type\",B7)", 
    "SUM(LARGE({3,1,2},{1,2}))", "SMALL({3,1,2},NA())",
    "IPMT(0.1/12,1,3*12,8000)", "IPMT(0.1,3,3,8000)", "IPMT(0.1,2,3,8000,0,1)", "IPMT(0.1,1,3,8000,0,1)",
    "PPMT(0.08,10,10,200000)", "PPMT(0.1,2,3,8000,0,1)", "CUMIPMT(0.09/12,360,125000,13,24,0)",
    "CUMIPMT(0.09/12,360,125000,13,24,1)", "CUMPRINC(0.09/12,360,125000,13,24,0)",
    "CUMPRINC(0.09/12,360,125000,1,1,1)", "XNPV(0.09,{-10000,2750,4250,3250,2750},{39448,39508,39751,39859,39904})",
    "XNPV(0.09,{-10000,2750,4250,3250,2750},{39448,39508,39751,39859,2958465})", "YEARFRAC(\"x\",345,NA())",
    "YEARFRAC(TRUE,1/0)", "TBILLPRICE(39538,39600,0.09)", "TBILLYIELD(39538,39600,98.45)", "TBILLEQ(39538,39600,0.0914)",
    // Depreciation, accrued interest and odd coupon periods. Left out where the other program
    // departs from the documented rules: VDB's negative salvage and zero life (#NUM! here);
    // ACCRINT's calc_method (it has no such argument) and its basis 1 and 30/360 sums over
    // coupon periods (it takes YEARFRAC of the whole span); ACCRINTM's basis 1 over several
    // years; AMORDEGRC's lives between 0 and 3 or 4 and 5 (#NUM! here) and its last two
    // periods (half, then all of the remaining value here; it keeps declining); ODDFPRICE and
    // ODDFYIELD (it answers #VALUE!); ODDLPRICE/ODDLYIELD on basis 1 over several quasi-coupon
    // periods (each counted over its own length here, as documented).
    "VDB(2400,300,10*365,0,1)", "VDB(2400,300,10*12,6,18)", "VDB(2400,300,10*12,6,18,1.5)",
    "VDB(2400,300,10,0,0.875,1.5)", "VDB(2400,300,10,0.5,1.5)", "VDB(2400,300,10,7,10)", "VDB(2400,300,10,9,9.5)",
    "VDB(2400,0,10,6,10)", "VDB(2400,0,10,6.5,7)", "VDB(2400,0,10,6,10,2,TRUE)", "VDB(2400,0,10,7.5,8)",
    "VDB(2400,300,2,0,1,3)", "VDB(2400,300,10,3,3)", "VDB(2400,300,10,0,1,2,\"x\")",
    "ACCRINT(39508,39691,39569,0.1,1000,2,0)", "ACCRINT(39508,39691,39569,0.1,,2)", "ACCRINT(39508,39691,39569,0.1,1000,2,2)",
    "ACCRINT(39508,39691,39569,0.1,1000,2,3)", "ACCRINT(39508,39691,39569,0.1,1000,4,0)",
    "ACCRINT(39508.7,39691,39569.2,0.1,1000,2,0)", "ACCRINT(39508,39691,39569,0.1,1000,2.9,0.9)",
    "ACCRINT(\"2008-03-01\",39691,39569,0.1,1000,2)", "ACCRINTM(39539,39614,0.1,1000,3)", "ACCRINTM(39539,39614,0.1)",
    "ACCRINTM(39539,39614,0.1,,2)", "ACCRINTM(39539,39614,0.1,1000,1)", "ACCRINTM(39539,39614,0.1,1000,4)",
    "AMORLINC(2400,39679,39813,300,1,0.15,1)", "AMORLINC(2400,39679,39813,300,0,0.15,1)",
    "AMORLINC(2400,39679,39813,300,6,0.15,1)", "AMORLINC(2400,39679,39813,300,7,0.15,1)",
    "AMORLINC(2400,39679,39813,300,1.9,0.15,1)", "AMORLINC(2400,39679,39813,300,0,0.15)",
    "AMORLINC(2400,39679,39813,300,0,0.15,2)", "AMORLINC(2400,39679,39813,300,0,0.15,3)",
    "AMORLINC(2400,39679,39813,300,0,0.15,4)", "AMORDEGRC(2400,39679,39813,300,1,0.15,1)",
    "AMORDEGRC(2400,39679,39813,300,0,0.15,1)", "AMORDEGRC(2400,39679,39813,300,4,0.15,1)",
    "AMORDEGRC(2400,39679,39813,300,5,0.15,1)", "AMORDEGRC(2400,39679,39813,300,6,0.15,1)",
    "AMORDEGRC(2400,39679,39813,300,1,0.25,1)", "AMORDEGRC(2400,39679,39813,300,1,0.2,1)",
    "AMORDEGRC(2400,39679,39813,300,1,0.3,1)", "AMORDEGRC(2400,39679,39813,300,1,0.15,2)",
    "AMORDEGRC(2800,DATE(2003,9,4),DATE(2006,12,31),200,1,0.02,1)",
    "ODDLPRICE(39485,39614,39370,0.0375,0.0405,100,2,0)", "ODDLPRICE(39485,39614,39370,0.0375,0.0405,100,2,2)",
    "ODDLPRICE(39485,39614,39370,0.0375,0.0405,100,2,3)", "ODDLPRICE(39485,39614,39370,0.0375,0.0405,100,4,4)",
    "ODDLPRICE(DATE(2008,2,7),DATE(2008,6,15),DATE(2007,3,15),0.0375,0.0405,100,2,0)",
    "ODDLYIELD(39558,39614,39440,0.0375,99.875,100,2,0)", "ODDLYIELD(39558,39614,39440,0.0375,99.875,100,2,1)",
    "ODDLYIELD(39558,39614,39440,0.0375,99.875,100,4,3)",
    "ODDLYIELD(DATE(2008,2,7),DATE(2008,6,15),DATE(2007,3,15),0.0375,99,100,2,0)",
    "TEXT(1234567,\"#,##0,\")", "TEXT(1234567,\"0.0,,\")", "TEXT(1234567,\"0,000\")",
    // Spaces are literals, a comma between placeholders groups and one right after the last scales.
    // (A comma after the last placeholder past a space, which scales here, the other program prints.)
    "TEXT(1234567.891,\"# ##0,00\")", "TEXT(1234567.891,\"#,##0, \")", "TEXT(1234567.891,\"# ###\")",
    "TEXT(1234567.891,\"0 000,00\")", "TEXT(1234567.891,\"0 ,0\")", "TEXT(12,\"# ###\")", "CHOOSE(2,\"a\",\"b\")",
    "COS(1.047)", "COS(RADIANS(60))", "TAN(0.785)", "COT(30)", "CSC(15)", "SEC(45)", "ASIN(-0.5)",
    "ASIN(1.01)", "ACOS(-0.5)", "ACOS(-2)", "ATAN(1)", "ACOT(2)", "ACOT(-2)", "ATAN2(1,1)", "ATAN2(-1,-1)",
    "SINH(1)", "SINH(1000)", "COSH(4)", "TANH(-2)", "COTH(2)", "CSCH(1.5)", "SECH(45)", "ASINH(-2.5)",
    "ACOSH(1)", "ACOSH(10)", "ATANH(0.76159416)", "ACOTH(6)", "ACOTH(-6)", "DEGREES(PI())", "RADIANS(270)",
    "SQRTPI(1)", "SQRTPI(2)", "TAN(\"x\")", "SUM(COS({0,0}))", "MROUND(10,3)", "MROUND(-10,-3)",
    "MROUND(1.3,0.2)", "MROUND(0.15,0.1)", "CEILING.PRECISE(4.3)", "CEILING.PRECISE(-4.3)",
    "CEILING.PRECISE(4.3,2)", "CEILING.PRECISE(4.3,-2)", "ISO.CEILING(-4.3,2)", "ISO.CEILING(0.3,0.1)",
    "FLOOR.PRECISE(3.2)", "FLOOR.PRECISE(-3.2,-1)", "FLOOR.PRECISE(3.2,-1)", "FLOOR.PRECISE(0.6,0.2)",
    "CEILING.MATH(24.3,5)", "CEILING.MATH(6.7)", "CEILING.MATH(-8.1,2)", "CEILING.MATH(-5.5,2,-1)",
    "FLOOR.MATH(24.3,5)", "FLOOR.MATH(6.7)", "FLOOR.MATH(-8.1,2)", "FLOOR.MATH(-5.5,2,-1)", "EVEN(1.5)",
    "EVEN(3)", "EVEN(2)", "EVEN(-1)", "ODD(1.5)", "ODD(3)", "ODD(2)", "ODD(-1)", "FACT(5)", "FACT(1.9)",
    "FACT(0)", "FACT(170)", "FACTDOUBLE(6)", "FACTDOUBLE(7)", "COMBIN(8,2)", "COMBIN(8.9,2.9)",
    "COMBIN(60,30)", "COMBINA(4,3)", "COMBINA(10,3)", "COMBINA(3,0)", "MULTINOMIAL(2,3,4)",
    "MULTINOMIAL(100,71)", "QUOTIENT(5,2)", "QUOTIENT(4.5,3.1)", "QUOTIENT(-10,3)", "GCD(5,2)", "GCD(24,36)",
    "GCD(5,0)", "GCD(0)", "LCM(5,2)", "LCM(24,36)", "LCM(3,0)", "ROMAN(499,0)", "ROMAN(499,1)", "ROMAN(499,2)",
    "ROMAN(499,3)", "ARABIC(\"LVII\")", "ARABIC(\"mcmxii\")", "ARABIC(\"ID\")", "ARABIC(\"\")",
    "DECIMAL(\"FF\",16)", "DECIMAL(111,2)", "DECIMAL(\"zap\",36)", "DECIMAL(\"\",10)", "SUMSQ(3,4)",
    "SUMX2MY2({2,3,9,1,8,7,5},{6,5,11,7,5,4,4})", "SUMX2PY2({2,3,9,1,8,7,5},{6,5,11,7,5,4,4})",
    "SUMXMY2({2,3,9,1,8,7,5},{6,5,11,7,5,4,4})",
    "SERIESSUM(0.785398163,0,2,{1,-0.5,0.041666667,-0.001388889})",
    "MDETERM({1,3,8,5;1,3,6,1;1,1,1,0;7,3,10,2})", "MDETERM({3,6,1;1,1,0;3,10,2})", "MDETERM({3,6;1,1})",
    "MDETERM({1,2;2,4})", "INDEX(MINVERSE({4,-1;2,0}),1,1)", "INDEX(MINVERSE({4,-1;2,0}),1,2)",
    "INDEX(MINVERSE({4,-1;2,0}),2,1)", "INDEX(MINVERSE({4,-1;2,0}),2,2)", "SUM(MMULT({1,3;7,2},{2,0;0,2}))",
    "MMULT({1,2,3},{1;2;3})", "MMULT({1,\"a\"},{1;2})", "MDETERM(NA())", "SUM(MUNIT(3))", "LEFTB(\"abc\",2)",
    "RIGHTB(\"abc\",2)", "MIDB(\"abcd\",2,2)", "LENB(\"abc\")", "FINDB(\"c\",\"abc\")",
    "SEARCHB(\"B\",\"abc\")", "REPLACEB(\"abc\",2,1,\"x\")", "FIXED(1234.567,1)", "FIXED(1234.567,-1)",
    "FIXED(-1234.567,-1,TRUE)", "FIXED(44.332)", "DOLLAR(1234.567,2)", "DOLLAR(1234.567,-2)", "DOLLAR(99.888)",
    "NUMBERVALUE(\"2.500,27\",\",\",\".\")", "NUMBERVALUE(\"9%%\")", "NUMBERVALUE(\"1 000 \")",
    "NUMBERVALUE(\"1.2.3\")", "CONCAT({1,2;3,4})", "CONCAT(\"\")", "TEXTJOIN(\", \",TRUE,\"a\",\"\",\"b\")",
    "TEXTJOIN(\", \",FALSE,\"a\",\"\",\"b\")", "TEXTJOIN({\"-\",\"+\"},TRUE,1,2,3,4)",
    "TEXTJOIN(\",\",TRUE,\"\")", "DATEVALUE(\"8/22/2008\")", "DATEVALUE(\"22-AUG-2008\")",
    "DATEVALUE(\"2008-08-22 18:00\")", "DAYS(\"15-MAR-2021\",\"1-FEB-2021\")",
    "DAYS(DATE(2021,12,31),DATE(2021,1,1))", "DAYS(1.9,3.2)", "DAYS(\"x\",1)",
    "DATEDIF(DATE(2001,1,1),DATE(2003,1,1),\"Y\")", "DATEDIF(DATE(2001,6,1),DATE(2002,8,15),\"D\")",
    "DATEDIF(DATE(2001,6,1),DATE(2002,8,15),\"YD\")", "DATEDIF(DATE(2001,6,1),DATE(2002,8,15),\"md\")",
    "WEEKNUM(DATE(2012,3,9))", "WEEKNUM(DATE(2012,3,9),2)", "WEEKNUM(DATE(2012,3,9),21)",
    "WEEKNUM(DATE(2023,1,1),1)", "ISOWEEKNUM(DATE(2012,3,9))", "ISOWEEKNUM(DATE(2021,1,3))",
    "ISOWEEKNUM(DATE(2021,1,4))", "ISOWEEKNUM(DATE(2019,12,30))", "YEARFRAC(DATE(2012,1,1),DATE(2012,7,30))",
    "YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),1)", "YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),3)",
    "YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),2)", "NETWORKDAYS(DATE(2012,10,1),DATE(2013,3,1))",
    "NETWORKDAYS(DATE(2012,10,1),DATE(2013,3,1),DATE(2012,11,22))",
    "NETWORKDAYS(DATE(2023,1,7),DATE(2023,1,8))", "NETWORKDAYS(DATE(2023,1,9),DATE(2023,1,9))",
    "NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,1,31))", "NETWORKDAYS.INTL(DATE(2006,2,28),DATE(2006,1,31))",
    "NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,1,31),11)",
    "NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,1,31),\"1111111\")", "WORKDAY(DATE(2008,10,1),151)",
    "WORKDAY(DATE(2008,10,1),151,{39778,39786,39834})", "WORKDAY(DATE(2008,10,1),0)",
    "WORKDAY(DATE(2023,1,9),-1)", "WORKDAY.INTL(DATE(2012,1,1),1,\"1111111\")", "AGGREGATE(7,4,{1,2,3,4})",
    "AGGREGATE(8,4,{1,2,3,4})", "AGGREGATE(10,4,{1,2,3,4})", "AGGREGATE(11,4,{1,2,3,4})",
    // Securities.
    "PRICE(DATE(2008,2,15),DATE(2017,11,15),5.75%,6.5%,100,2,0)",
    "PRICE(DATE(2008,2,15),DATE(2017,11,15),5.75%,6.5%,100,2,1)",
    "PRICE(DATE(2008,2,15),DATE(2017,11,15),5.75%,6.5%,100,2,2)",
    "PRICE(DATE(2008,2,15),DATE(2017,11,15),5.75%,6.5%,100,2,3)",
    "PRICE(DATE(2011,1,31),DATE(2020,11,30),4%,5%,105,4,1)", "PRICE(DATE(2016,2,29),DATE(2020,8,31),3%,4%,100,2,4)",
    "PRICE(DATE(2010,3,1),DATE(2025,3,1),7%,3%,100,1,3)", "PRICE(DATE(2010,3,1),DATE(2025,3,1),0,3%,100,1)",
    "YIELD(DATE(2008,2,15),DATE(2016,11,15),5.75%,95.04287,100,2,0)",
    "YIELD(DATE(2008,2,15),DATE(2017,11,15),5.75%,95.04287,100,2,1)",
    "YIELD(DATE(2011,1,31),DATE(2020,11,30),4%,97.5,105,4,3)",
    "YIELD(DATE(2008,2,15),DATE(2010,2,15),1%,120,100,2,0)",
    "DURATION(DATE(2008,2,15),DATE(2017,11,15),5.75%,6.5%,2,0)",
    "DURATION(DATE(2011,1,31),DATE(2020,11,30),4%,5%,4,4)",
    "MDURATION(DATE(2008,2,15),DATE(2017,11,15),5.75%,6.5%,2,0)",
    "DISC(DATE(2007,1,25),DATE(2007,6,15),97.975,100,1)", "DISC(DATE(2018,7,1),DATE(2048,1,1),97.975,100,1)",
    "DISC(DATE(2007,1,25),DATE(2009,6,15),97.975,100,0)", "DISC(DATE(2007,1,25),DATE(2009,6,15),97.975,100,1)",
    "INTRATE(DATE(2008,2,15),DATE(2008,5,15),1000000,1014420,2)",
    "INTRATE(DATE(2008,2,15),DATE(2008,5,15),1000000,1014420,1)",
    "RECEIVED(DATE(2008,2,15),DATE(2008,5,15),1000000,5.75%,2)",
    "RECEIVED(DATE(2008,2,15),DATE(2009,5,15),1000000,5.75%,0)",
    "RECEIVED(DATE(2008,2,15),DATE(2028,5,15),1000000,5.75%,2)",
    "PRICEDISC(DATE(2008,2,16),DATE(2008,3,1),5.25%,100,2)",
    "PRICEDISC(DATE(2008,1,31),DATE(2008,3,31),5.25%,100,0)",
    "PRICEDISC(DATE(2008,1,31),DATE(2008,3,31),5.25%,100,1)",
    "YIELDDISC(DATE(2008,2,16),DATE(2008,3,1),99.795,100,2)",
    "YIELDDISC(DATE(2008,1,31),DATE(2008,3,31),99.795,100,3)",
    "PRICEMAT(DATE(2008,2,15),DATE(2008,4,13),DATE(2007,11,11),6.1%,6.1%,0)",
    "PRICEMAT(DATE(2008,2,15),DATE(2009,4,13),DATE(2007,11,11),6.1%,5.5%,1)",
    "PRICEMAT(DATE(2008,2,15),DATE(2009,4,13),DATE(2007,11,11),6.1%,5.5%,4)",
    "YIELDMAT(DATE(2008,3,15),DATE(2008,11,3),DATE(2007,11,8),6.25%,100.0123,0)",
    "YIELDMAT(DATE(2008,3,15),DATE(2008,11,3),DATE(2007,11,8),6.25%,100.0123,2)",
    // (Left out, the other program answering otherwise: errors of the securities functions (Err:502); prices
    // and yields within the last coupon period (it compounds where simple interest is documented); DURATION
    // and MDURATION on bases 1-3 (it counts periods in years and misses the documented examples); INTRATE
    // on basis 0 (89 days from 15 February to 15 May); RECEIVED on basis 1 over more than a year; YIELD of
    // a zero-coupon bond at 5 (its iteration stops at 0.105014 for 20^(1/30) - 1).)
    // Statistical functions.
    "STDEV.S(2,4,4,4,5,5,7,9)", "STDEV.P(2,4,4,4,5,5,7,9)", "VARA({1,\"2\",TRUE,3})",
    "STDEVPA(1,0,1,5,0,3)", "MAXA({-2,TRUE})", "AVEDEV(4,5,6,7,5,4,3)",
    "DEVSQ(4,5,8,7,11,4,3)", "GEOMEAN(4,5,8,7,11,4,3)", "HARMEAN(4,5,8,7,11,4,3)",
    "KURT(3,4,5,2,3,4,5,6,4,7)", "SKEW(3,4,5,2,3,4,5,6,4,7)", "SKEW.P(3,4,5,2,3,4,5,6,4,7)", "MODE(5.6,4,4,3,2,4)",
    "MODE.SNGL(1,2,2,1)", "PERCENTILE({1,2,3,4},0.3)", "PERCENTILE.EXC({1,2,3,6,6,6,7,8,9},0.25)", "QUARTILE({1,2,4,7,8,9,10,12},1)",
    "QUARTILE.EXC({6,7,15,36,39,40,41,42,43,47,49},3)", "PERCENTRANK({13,12,11,8,4,3,2,1,1,1},5)",
    "PERCENTRANK.EXC({1,2,3,6,6,6,7,8,9},5.43)",
    "TRIMMEAN({4,5,6,7,2,3,4,5,1,2,3},0.2)", "CORREL({3,2,4,5,6},{9,7,12,15,17})",
    "COVARIANCE.S({2,4,8},{5,11,12})", "COVAR({3,2,4,5,6},{9,7,12,15,17})", "SLOPE({2,3,9,1,8,7,5},{6,5,11,7,5,4,4})",
    "INTERCEPT({2,3,9,1,8},{6,5,11,7,5})", "RSQ({2,3,9,1,8,7,5},{6,5,11,7,5,4,4})",
    "STEYX({2,3,9,1,8,7,5},{6,5,11,7,5,4,4})", "FORECAST(30,{6,7,9,15,21},{20,28,31,38,40})",
    "CORREL({1,2},{3,3})", "NORM.DIST(42,40,1.5,TRUE)", "NORM.DIST(42,40,1.5,FALSE)", "NORM.S.DIST(1.333333,TRUE)",
    "NORM.INV(0.908789,40,1.5)", "NORM.S.INV(0.001)", "NORMSINV(0.999999999)", "STANDARDIZE(42,40,1.5)",
    "CONFIDENCE(0.05,2.5,50)", "LOGNORM.DIST(4,3.5,1.2,TRUE)", "LOGNORM.INV(0.039084,3.5,1.2)",
    "BINOM.DIST(6,10,0.5,FALSE)", "BINOM.DIST(3,1000,0.001,TRUE)", "POISSON.DIST(2,5,TRUE)", "EXPON.DIST(0.2,10,TRUE)",
    "WEIBULL.DIST(105,20,100,FALSE)", "GAMMA.DIST(10.00001131,9,2,TRUE)", "GAMMA.INV(0.068094,9,2)",
    "CHISQ.DIST(2,3,FALSE)", "CHISQ.DIST.RT(18.307,10)", "CHISQ.INV(0.93,1)", "CHIINV(1e-10,3)",
    "T.DIST(8,3,FALSE)", "T.DIST.2T(1.959999998,60)", "TDIST(2,5,1)", "T.INV(0.0001,3)", "T.INV.2T(0.546449,60)",
    "F.DIST(15.2069,6,4,FALSE)", "F.DIST.RT(15.2069,6,4)", "F.INV(0.01,6,4)", "FINV(0.01,6,4)",
    "BETA.DIST(2,8,10,FALSE,1,3)", "BETADIST(2,8,10,1,3)", "BETA.INV(0.685470581,8,10,1,3)", "FISHER(0.75)",
    "GAMMALN(0.5)", "PERMUT(100,3)", "TTEST({3,4,5,8,9,1,2,4,5},{6,19,3,2,14,4,5,17,1},2,3)",
    "CHITEST({58,35;11,25;10,23},{45.35,47.65;17.56,18.44;16.09,16.91})", "HYPGEOM.DIST(1,4,8,20,TRUE)",
    "NEGBINOM.DIST(10,5,0.25,TRUE)", "BINOM.INV(6,0.5,0.75)", "CONFIDENCE.T(0.05,1,50)", "Z.TEST({3,6,7,8,6,5,4,2,1,9},4)",
    // Regressions returning arrays, MODE.MULT and PROB.
    "INDEX(LINEST({3,4,6,5,8},{1,2,3,4,5;2,1,4,3,5},TRUE,TRUE),1,1)",
    "INDEX(LINEST({3,4,6,5,8},{1,2,3,4,5;2,1,4,3,5},TRUE,TRUE),1,2)",
    "INDEX(LINEST({3,4,6,5,8},{1,2,3,4,5;2,1,4,3,5},TRUE,TRUE),1,3)",
    "INDEX(LINEST({3,4,6,5,8},{1,2,3,4,5;2,1,4,3,5},TRUE,TRUE),2,1)",
    "INDEX(LINEST({3,4,6,5,8},{1,2,3,4,5;2,1,4,3,5},TRUE,TRUE),2,3)",
    "INDEX(LINEST({3,4,6,5,8},{1,2,3,4,5;2,1,4,3,5},TRUE,TRUE),3,1)",
    "INDEX(LINEST({3,4,6,5,8},{1,2,3,4,5;2,1,4,3,5},TRUE,TRUE),3,2)",
    "INDEX(LINEST({3,4,6,5,8},{1,2,3,4,5;2,1,4,3,5},TRUE,TRUE),3,3)",
    "INDEX(LINEST({3,4,6,5,8},{1,2,3,4,5;2,1,4,3,5},TRUE,TRUE),4,1)",
    "INDEX(LINEST({3,4,6,5,8},{1,2,3,4,5;2,1,4,3,5},TRUE,TRUE),4,2)",
    "INDEX(LINEST({3,4,6,5,8},{1,2,3,4,5;2,1,4,3,5},TRUE,TRUE),5,1)",
    "INDEX(LINEST({3,4,6,5,8},{1,2,3,4,5;2,1,4,3,5},TRUE,TRUE),5,2)",
    "INDEX(LOGEST({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},TRUE,TRUE),1,1)",
    "INDEX(LOGEST({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},TRUE,TRUE),1,2)",
    "INDEX(LOGEST({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},TRUE,TRUE),2,1)",
    "INDEX(LOGEST({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},TRUE,TRUE),2,2)",
    "INDEX(LOGEST({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},TRUE,TRUE),3,1)",
    "INDEX(LOGEST({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},TRUE,TRUE),3,2)",
    "INDEX(LOGEST({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},TRUE,TRUE),4,1)",
    "INDEX(LOGEST({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},TRUE,TRUE),4,2)",
    "INDEX(LOGEST({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},TRUE,TRUE),5,1)",
    "INDEX(LOGEST({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},TRUE,TRUE),5,2)",
    "INDEX(LINEST({1,9,5,7},{0,4,2,3},FALSE,TRUE),1,1)", "INDEX(LINEST({1,9,5,7},{0,4,2,3},FALSE,TRUE),2,1)",
    "INDEX(LINEST({1,9,5,7},{0,4,2,3},FALSE,TRUE),2,2)", "INDEX(LINEST({1,9,5,7},{0,4,2,3},FALSE,TRUE),3,1)",
    "INDEX(LINEST({1,9,5,7},{0,4,2,2},,TRUE),2,2)", "INDEX(LINEST({3,5,7}),1)",
    "INDEX(LOGEST({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},FALSE),1)",
    "INDEX(TREND({133890;135000;135790;137300;138130;139100;139900;141120;141890;143230;144000;145290},,{13;14}),2)",
    "INDEX(TREND({3,4,6,5,8},{1,2,3,4,5;2,1,4,3,5},{6,7;6,5}),1)", "INDEX(TREND({1,9,5,7},{0,4,2,3},5,FALSE),1)",
    "INDEX(GROWTH({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},{17,18}),2)",
    "INDEX(GROWTH({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},17,FALSE),1)",
    "INDEX(MODE.MULT(1,2,3,4,3,2,1,2,3,5,6,1),2)", "ROWS(MODE.MULT(1,2,3,4,3,2,1,2,3,5,6,1))",
    // Logical values written as text or left empty, ISO weeks and year fractions at the ends
    // of the calendar, order statistics of values with no number among them.
    "NORM.DIST(1,-1,2,\"TRUE\")", "NORM.DIST(1,-1,2,\"false\")", "BINOM.DIST(3,10,0.5,\"TRUE\")",
    "HYPGEOM.DIST(1,4,8,20,\"TRUE\")", "T.DIST(1,3,\"TRUE\")", "POISSON.DIST(2,5,\"True\")",
    "GAMMA.DIST(10,9,2,\"TRUE\")", "FORECAST(\"TRUE\",{1,2,3},{4,5,6})", "Z.TEST({1,2,3},\"TRUE\")",
    "NORM.S.DIST(1,\"yes\")", "HYPGEOM.DIST(0,,,,)", "HYPGEOM.DIST(0,1,,2,)", "BETA.DIST(,1,1,)",
    "BINOM.DIST(3,10,,1)", "LCM(2.9,3.5)", "ISOWEEKNUM(0)", "ISOWEEKNUM(1)",
    "YEARFRAC(DATE(9996,1,1),DATE(9999,12,31),1)", "PERCENTILE({\"a\",\"b\"},0.5)", "QUARTILE({\"a\"},1)",
    "QUARTILE.EXC({\"a\"},1)", "NUMBERVALUE(\"1,000.5\",\".\",\" ,\")",
    "NUMBERVALUE(\"1'000,000.5\",\".\",\",'\")", "NUMBERVALUE(\"1.000,5\",\",\",\".'\")",
    "NUMBERVALUE(\"1.000.5\",\".\",\" \")", "NUMBERVALUE(\"1,5\",\",\")", "NUMBERVALUE(\"1.000,5\",\",\")",
    "INDEX(MODE.MULT(3,1,1,3,2),1)", "PROB({0,1,2,3},{0.2,0.3,0.1,0.4},2)", "PROB({0,1,2,3},{0.2,0.3,0.1,0.4},1,3)",
    "PROB({0,1,2,3},{0.2,0.3,0.1},1)",
    // Text functions of particular languages (the other program does not read DBCS, PHONETIC or BAHTTEXT
    // from these files, and its ASC keeps the full-width space).
    "ASC(\"ＥＸＣＥＬ\")", "ASC(\"ガギパヴ\")", "ASC(\"￥１，０００\")", "ASC(\"ａｂ～ー－\")", "ASC(\"ﾞ゛ヵヮヰ\")",
    "ASC(\"’”＇＂‘“\")", "ASC(\"¥￠\")",
    // Later functions of one value, database and engineering functions. (TEXTBEFORE, TEXTAFTER,
    // VALUETOTEXT, ARRAYTOTEXT and BINOM.DIST.RANGE are left out: the other program reads them only in
    // later versions; so are the #NUM! errors of PERMUTATIONA, DGET, BITAND and DEC2BIN/DEC2HEX, which it
    // answers with an error of its own, Err:502.)
    "GAUSS(2)", "GAUSS(-1)", "PHI(0.75)", "PERMUTATIONA(3,2)", "PERMUTATIONA(2,2)",
    "SHEET()", "SHEETS()", "SHEETS(A1)", "ISFORMULA(A1)", "FORMULATEXT(A1)",
    "DSUM({\"Tree\",\"Profit\";\"Apple\",105;\"Pear\",96;\"Apple\",75},\"Profit\",{\"Tree\";\"=Apple\"})",
    "DCOUNT({\"Tree\",\"Profit\";\"Apple\",105;\"Pear\",96;\"Apple\",75},2,{\"Profit\";\">80\"})",
    "DAVERAGE({\"Tree\",\"Profit\";\"Apple\",105;\"Pear\",96;\"Apple\",75},\"Profit\",{\"Tree\";\"=Apple\"})",
    "DMAX({\"Tree\",\"Profit\";\"Apple\",105;\"Pear\",96;\"Apple\",75},\"Profit\",{\"Tree\";\"=Pear\"})",
    "DMIN({\"Tree\",\"Profit\";\"Apple\",105;\"Pear\",96;\"Apple\",75},\"Profit\",{\"Profit\";\">80\"})",
    "DPRODUCT({\"Tree\",\"Profit\";\"Apple\",105;\"Pear\",96;\"Apple\",75},\"Profit\",{\"Tree\";\"=Apple\"})",
    "DSTDEV({\"Tree\",\"Profit\";\"Apple\",105;\"Pear\",96;\"Apple\",75},\"Profit\",{\"Profit\";\">0\"})",
    "DVARP({\"Tree\",\"Profit\";\"Apple\",105;\"Pear\",96;\"Apple\",75},\"Profit\",{\"Profit\";\">0\"})",
    "DGET({\"Tree\",\"Profit\";\"Apple\",105;\"Pear\",96;\"Apple\",75},\"Profit\",{\"Tree\";\"=Pear\"})",
    "DELTA(5,4)", "DELTA(5,5)", "GESTEP(5,4)", "GESTEP(-4,-5)", "ERF(0.745)", "ERF(0.5,1)", "ERFC(1)",
    "ERF.PRECISE(1)", "ERFC.PRECISE(1)", "BITAND(13,25)", "BITOR(23,10)", "BITXOR(5,3)", "BITLSHIFT(4,2)",
    "BITRSHIFT(13,2)", "BIN2DEC(1100100)", "BIN2DEC(1111111111)", "BIN2HEX(11111011,4)",
    "BIN2HEX(1111111111)", "BIN2OCT(1001,3)", "DEC2BIN(9,4)", "DEC2BIN(-100)", "DEC2HEX(100,4)",
    "DEC2HEX(-54)", "DEC2OCT(58,3)", "DEC2OCT(-100)", "HEX2BIN(\"F\",8)", "HEX2BIN(\"B7\")",
    "HEX2DEC(\"A5\")", "HEX2DEC(\"FFFFFFFF5B\")", "HEX2OCT(\"F\",3)", "HEX2OCT(\"FFFFFFFF00\")",
    "OCT2BIN(3,3)", "OCT2BIN(7777777000)", "OCT2DEC(7777777533)", "OCT2HEX(100,4)", "OCT2HEX(7777777533)",
    // Complex numbers, Bessel functions and CONVERT. (The other program lets arguments mix the suffixes "i"
    // and "j", takes logical values and answers the errors with Err:502; its BESSELJ(1.9,2) is the exact
    // 0.3299257277 where the documentation prints 0.329925829; and it converts most units by factors older
    // than the documented ones, so CONVERT is compared on units both define alike. IMCOSH, IMCOT, IMCSC,
    // IMCSCH, IMSEC, IMSECH, IMSINH and IMTAN it does not read from these files.)
    "COMPLEX(3,4)", "COMPLEX(3,4,\"j\")", "COMPLEX(0,1)", "COMPLEX(1,0)", "COMPLEX(1,-1)", "COMPLEX(1/3,2/3)",
    "IMABS(\"5+12i\")", "IMAGINARY(\"3+4i\")", "IMAGINARY(\"0-j\")", "IMAGINARY(4)", "IMAGINARY(\"1e3+2e-1i\")",
    "IMARGUMENT(\"3+4i\")", "IMCONJUGATE(\"3+4i\")", "IMCONJUGATE(\"i\")", "IMCOS(\"1+i\")", "IMCOS(\"i\")",
    "IMDIV(\"-238+240i\",\"10+24i\")", "IMEXP(\"1+i\")", "IMLN(\"3+4i\")", "IMLN(\"-1\")", "IMLOG10(\"3+4i\")",
    "IMLOG2(\"3+4i\")", "IMPOWER(\"2+3i\",3)", "IMPOWER(\"2+3i\",0.5)", "IMPRODUCT(\"3+4i\",\"5-3i\")",
    "IMPRODUCT(\"1+2i\",30)", "IMREAL(\"6-9i\")", "IMSIN(\"4+3i\")", "IMSQRT(\"1+i\")", "IMSUB(\"13+4i\",\"5+3i\")",
    "IMSUM(\"3+4i\",\"5-3i\")", "IMSUM({\"1+i\",\"2\";\"3\",\"i\"})", "BESSELI(1.5,1)", "BESSELI(-1.5,1)",
    "BESSELK(1.5,1)", "BESSELK(3,1)", "BESSELK(2,2)", "BESSELY(2.5,1)", "BESSELY(30,3)", "BESSELJ(-1.9,1)",
    "BESSELJ(30,3)", "CONVERT(68,\"F\",\"C\")", "CONVERT(CONVERT(100,\"ft\",\"m\"),\"ft\",\"m\")",
    "CONVERT(6,\"tsp\",\"tbs\")", "CONVERT(6,\"gal\",\"l\")", "CONVERT(6,\"mi\",\"km\")",
    "CONVERT(6,\"km\",\"mi\")", "CONVERT(6,\"in\",\"ft\")", "CONVERT(6,\"cm\",\"in\")",
    "CONVERT(1,\"kibyte\",\"byte\")", "CONVERT(1,\"km2\",\"m2\")", "CONVERT(1,\"cm^3\",\"ml\")",
    "CONVERT(1,\"kn\",\"m/h\")", "CONVERT(100,\"cel\",\"fah\")", "CONVERT(0,\"K\",\"F\")",
    "CONVERT(80,\"Reau\",\"C\")", "CONVERT(1,\"uk_acre\",\"ft2\")", "CONVERT(1,\"barrel\",\"gal\")",
    "CONVERT(1,\"yr\",\"day\")", "CONVERT(1,\"kWh\",\"J\")", "CONVERT(1,\"mph\",\"m/s\")",
    "CONVERT(1,\"ha\",\"ar\")", "CONVERT(1,\"dam\",\"m\")", "CONVERT(0,\"mK\",\"C\")",
    "CONVERT(1,\"us_acre\",\"m2\")", "CONVERT(\"3\",\"ft\",\"m\")",
    // Over the cells set beside: a blank pair of a value and a date at the end of XIRR's lists,
    // an error given for k before one among the values, the first error of a matrix. (Where the
    // other program answers otherwise: the functions that began as add-ins given a block in an
    // array formula, which it lifts; the complex-number functions given a logical value from a
    // cell, which it reads as 1 or 0; an empty looked-up value in MATCH, VLOOKUP, HLOOKUP and
    // LOOKUP, which it takes as past every value; XMATCH and XLOOKUP, which it does not read
    // from these files; CONVERT's "pc" as energy, FACTDOUBLE(-1) (Err:502 both); YEARFRAC's
    // basis's error first; XIRR's logical guess, which it takes as 1; AND of a number written
    // as text; TEXT's format with a quote left open, which it shows; MMULT's first error.)
    "XIRR(C1:H1,C2:H2)", "LARGE(C3:D3,NA())", "SMALL(C3:D3,NA())", "PERCENTILE(C3:D3,NA())",
    "QUARTILE.INC(C3:D3,NA())", "MDETERM(C4:D5)",
    // (Text typed into the list of VAR.S or AVERAGEA, GEOMEAN of 0, MODE of no repeat, PERCENTILE.EXC and
    // PERCENTRANK out of range, LINEST's shapes that do not go together (#REF!) and collinear x's, LOGEST
    // of y <= 0, MODE.MULT of no repeat, PROB's probabilities not adding up to 1: the other program answers
    // otherwise than the documented values.)
};

TEST(FunctionSecondOpinion, AnotherProgramComputesTheSameValues)
{
    OtherProgram other("function_second_opinion");
    if (!other.installed())
        GTEST_SKIP() << "no other spreadsheet program installed";
    auto app = Application::create();
    auto wb = app->Workbooks()->Add();
    auto ws = std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
    const double flows[] = {-10, 1, 5, 0.0001, 4.5}, days[] = {1, 99, 55, 4, 9};
    for (int32_t k = 0; k < 5; ++k) {
        ws->Cells(1, 3 + k)->setValue(automation::Variant(flows[k]));
        ws->Cells(2, 3 + k)->setValue(automation::Variant(days[k]));
    }
    ws->Range("C3")->setValue(automation::Variant(4.0));
    for (const char* cell : {"D3", "D4", "D5"})
        ws->Range(cell)->setFormula(automation::Variant(std::string("=1/0")));
    for (const char* cell : {"C4", "C5"})
        ws->Range(cell)->setFormula(automation::Variant(std::string("=NA()")));
    const int32_t count = static_cast<int32_t>(std::size(kFormulas));
    for (int32_t i = 0; i < count; ++i)
        ws->Cells(i + 1, 1)->setFormula(automation::Variant("=" + std::string(kFormulas[i])));
    wb->SaveCopyAs(other.bookPath());

    const auto theirs = other.values();
    ASSERT_EQ(theirs.size(), static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const auto ours = ws->Cells(i + 1, 1)->Value2();
        const std::string& field = theirs[static_cast<std::size_t>(i)].front();
        EXPECT_TRUE(sameAsOther(ours, field)) << kFormulas[i] << ": " << shownAs(ours) << " vs " << field;
    }
}

}  // namespace
}  // namespace xl::xlsx
