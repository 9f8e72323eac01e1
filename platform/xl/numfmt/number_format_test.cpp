/*
 * Checks NumberFormat output against the text a cell should show. The cases cover General within
 * its character budget, digit placeholders and rounding, scaling, percent, scientific and fraction
 * forms, section choice, text, booleans and errors, built-in codes, dates in both date systems,
 * times, classification, invalid codes, the per-code cache under threads, random codes, and
 * 15-digit rounding checked against printf. Most tables go through checkAll, which fetches each
 * code with NumberFormat::get and reports the code and value on a mismatch.
 */
#include "numfmt/number_format.h"

#include "numfmt/builtin_formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

using namespace xl::numfmt;

namespace {

// One table row: the format code, the number to format, and the exact text expected, spaces
// included.
struct Case {
    const char* code;
    double value;
    const char* expected;
};

// The options default to an empty FormatOptions; only the 1904 date test passes anything else.
void checkAll(const std::vector<Case>& cases, const FormatOptions& options = {}) {
    for (const Case& c : cases)
        EXPECT_EQ(NumberFormat::get(c.code).format(c.value, options), c.expected)
            << "code [" << c.code << "] value " << c.value;
}

}  // namespace

TEST(NumberFormat, GeneralKeepsToElevenCharacters) {
    // General allows eleven characters, not counting the sign. 123456789012 has twelve digits, so
    // it turns scientific as 1.23457E+11. 99999999999.5 rounds to a twelve-digit whole number and
    // becomes 1E+11.
    checkAll({
        {"General", 0, "0"},
        {"General", 1, "1"},
        {"General", -1.5, "-1.5"},
        {"General", 1.0 / 3, "0.333333333"},
        {"General", 2.0 / 3, "0.666666667"},
        {"General", -1.0 / 3, "-0.333333333"},  // the sign is not counted
        {"General", 10.0 / 3, "3.333333333"},
        {"General", 1000000.0 / 3, "333333.3333"},
        {"General", 123456.7890123, "123456.789"},
        {"General", 0.1 + 0.2, "0.3"},
        {"General", 12345678901.0, "12345678901"},
        {"General", 123456789012.0, "1.23457E+11"},
        {"General", -12345678901.0, "-12345678901"},
        {"General", 100000000000.0, "1E+11"},
        {"General", 999999999999999.0, "1E+15"},
        {"General", 1234567890.5, "1234567891"},
        {"General", 99999999999.5, "1E+11"},
        {"General", 1e20, "1E+20"},
        {"General", -1e20, "-1E+20"},
        {"General", 1e100, "1E+100"},
        {"General", 1.5e-7, "1.5E-07"},
        {"General", 0.0001, "0.0001"},
        {"General", 0.00001, "1E-05"},
        {"General", 0.0000123456789, "1.23457E-05"},
        {"", 2.5, "2.5"},
        {"GENERAL", 2.5, "2.5"},
        {"\"Total \"General", -2.5, "-Total 2.5"},
        {"General;(General)", -2.5, "(2.5)"},
    });
    // The second argument is the character budget. One third in 8 characters keeps six decimals,
    // 123456789 needs nine digits and so turns scientific, and 123456 has no form that fits in 4,
    // which gives an empty string.
    EXPECT_EQ(formatGeneral(1.0 / 3, 8), "0.333333");
    EXPECT_EQ(formatGeneral(123456789, 8), "1.23E+08");
    EXPECT_EQ(formatGeneral(123456, 4), "");
}

TEST(NumberFormat, DigitPlaceholdersAndRounding) {
    checkAll({
        // Halves round away from zero on the 15-digit decimal value, not the binary one.
        {"0.00", 1.005, "1.01"},
        {"0.00", 2.675, "2.68"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.5, "1"},
        // A negative number that rounds to zero keeps its sign.
        {"0", -0.4, "-0"},
        {"0.00", -0.001, "-0.00"},
        {"0.00", 1234.5, "1234.50"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", 0, "0"},
        {"#,##0", -1234.5, "-1,235"},
        {"#,##0", 999.5, "1,000"},
        {"#,##0.00", 1234.567, "1,234.57"},
        {"#,##0.00", 1e15, "1,000,000,000,000,000.00"},
        {"#.##", 0.5, ".5"},
        {"#.##", 1, "1."},
        {"#", 0, ""},
        {".00", 1.5, "1.50"},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1.255, "1.26"},
        {"0.???", 1.5, "1.5  "},
        {"???", 5, "  5"},
        {"00000", 42, "00042"},
        {"000-00-0000", 123456789, "123-45-6789"},
        {"(###) ###-####", 5551234567, "(555) 123-4567"},
        {"0,000", 5, "0,005"},
    });
}

TEST(NumberFormat, ThousandsScalingAndPercent) {
    // Each trailing comma divides by 1000 and each '%' multiplies by 100. "0.0,," turns 1234567
    // into 1.234567, shown as 1.2. "0%" turns 0.285 into 28.5, which rounds away from zero to 29.
    checkAll({
        {"0,", 1234567, "1235"},
        {"0.0,,", 1234567, "1.2"},
        {"#,##0,", 1234567, "1,235"},
        {"#,##0.0,,\"M\"", 1234567890, "1,234.6M"},
        {"0,\"K\"", 999, "1K"},
        {"0,\"K\"", 499, "0K"},
        {"0%", 0.285, "29%"},
        {"0.00%", 0.12345, "12.35%"},
        {"0%", -0.5, "-50%"},
        {"0.0%", 1, "100.0%"},
    });
}

TEST(NumberFormat, Scientific) {
    // "##0.0E+0" keeps the exponent a multiple of three, so 12345 shows as 12.3E+3. 999960 rounds
    // to 1000.0E+3, which moves up to 1.0E+6.
    checkAll({
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E+00", 0.00012345, "1.23E-04"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0.00E+00", -12345, "-1.23E+04"},
        {"0.00E+00", 9.999, "1.00E+01"},
        {"0.00E+00", 1e100, "1.00E+100"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.00E-00", 0.012345, "1.23E-02"},
        {"##0.0E+0", 12345, "12.3E+3"},
        {"##0.0E+0", 1234567, "1.2E+6"},
        {"##0.0E+0", 0.001234, "1.2E-3"},
        {"##0.0E+0", 999960, "1.0E+6"},
    });
}

TEST(NumberFormat, Fractions) {
    // With one-digit denominators, pi is nearest to 22/7, shown as "3 1/7". With two digits it is
    // 311/99, shown as "3 14/99". 0.99 is nearest to 1/1, which moves into the whole part and
    // leaves the fraction blank.
    checkAll({
        {"# ?/?", 1.5, "1 1/2"},
        {"# ?/?", 0.5, " 1/2"},
        {"# ?/?", -1.25, "-1 1/4"},
        {"# ?/?", 1, "1    "},
        {"# ?/?", 0, "0    "},
        {"# ?/?", 0.99, "1    "},
        {"# ?/?", 3.14159265358979, "3 1/7"},
        {"# ?\?/??", 3.14159265358979, "3 14/99"},
        {"# ?\?/??", 1.5, "1  1/2 "},
        {"?/?", 1.5, "3/2"},
        {"# ?/8", 0.3, " 2/8"},
        {"# ?/4", 1.9, "2    "},
        {"# ?\?/100", 0.237, " 24/100"},
        {"0 ?/?", 0.25, "0 1/4"},
        {"?/?", 1e10 + 0.5, "20000000001/2"},
        {"?/????", 12345.75, "49383/4   "},
    });
    // A numerator past the 64-bit integers cannot be written (it overflowed).
    for (const char* code : {"?/?", "?/????", "?/16"})
        EXPECT_EQ(NumberFormat(code).format(2.27738e22).find_first_not_of('#'), std::string::npos) << code;
}

TEST(NumberFormat, SectionsChooseByValueAndDropTheSign) {
    // A value in the second section shows without the automatic minus, so -0.001 under
    // "0;-0;\"zero\"" shows only the section's own "-0". A first section with a condition keeps
    // the sign, as "-minus 5" shows. A value that matches no condition falls to the third section
    // with its sign kept ("-2.0").
    checkAll({
        {"0.00;(0.00)", -1.5, "(1.50)"},
        {"0.00;(0.00)", 1.5, "1.50"},
        {"0.00;(0.00)", 0, "0.00"},
        {"0;-0;\"zero\"", 0, "zero"},
        {"0;-0;\"zero\"", -0.001, "-0"},
        {"0;-0;\"zero\"", 0.001, "0"},
        {"0;;", -5, ""},
        {";;;", 5, ""},
        {"[Red]0.00;[Blue]-0.00", -2, "-2.00"},
        {"[Color10]0", 3, "3"},
        {"[<=100]\"low\";[>100]\"high\"", 50, "low"},
        {"[<=100]\"low\";[>100]\"high\"", 150, "high"},
        {"[>=1000]#,##0,\"K\";0", 1500, "2K"},
        {"[>=1000]#,##0,\"K\";0", 999, "999"},
        {"[>=1000]#,##0,\"K\";0", -5, "-5"},
        {"[<0]\"minus \"0;0", -5, "-minus 5"},
        {"[<-10]\"big\";[>10]\"big\";0.0", -2, "-2.0"},
        {"\"$\"#,##0.00", -5, "-$5.00"},
        {"\\$0", 5, "$5"},
        {"[$€-407] #,##0.00", 1234.5, "€ 1,234.50"},
        {"#,##0.00 [$€-407]", 1234.5, "1,234.50 €"},
        {"[$-409]0.0", 1, "1.0"},
        {"0.00_);(0.00)", 5, "5.00 "},
        {"0.00_);(0.00)", -5, "(5.00)"},
        {"0.00 \"m/s\"", 3, "3.00 m/s"},
        {"#,##0\\ \\k\\m", 3, "3 km"},
        {"#,##0.00 *x", 3, "3.00 "},
        {"@", 1.5, "1.5"},
        {"\"x\"@", -1.5, "-1.5"},
    });
}

TEST(NumberFormat, TextBooleansAndErrors) {
    // formatText uses the section holding '@': here the fourth one, in "0;@" the second. Without
    // such a section the text passes through unchanged, and an empty fourth section (";;;") hides
    // it.
    const NumberFormat& f = NumberFormat::get("0.00;-0.00;0;\"Text: \"@");
    EXPECT_EQ(f.formatText("abc"), "Text: abc");
    EXPECT_EQ(NumberFormat::get("0.00").formatText("abc"), "abc");
    EXPECT_EQ(NumberFormat::get("\"Name: \"@").formatText("Bob"), "Name: Bob");
    EXPECT_EQ(NumberFormat::get(";;;").formatText("abc"), "");
    EXPECT_EQ(NumberFormat::get("0;@").formatText("x"), "x");
    EXPECT_EQ(NumberFormat::get("_(@_)").formatText("abc"), " abc ");
    EXPECT_EQ(f.format(Value::fromBoolean(true)), "TRUE");
    EXPECT_EQ(f.format(Value::fromBoolean(false)), "FALSE");
    EXPECT_EQ(f.format(Value::fromError(automation::xlerr::Div0)), "#DIV/0!");
    EXPECT_EQ(f.format(Value::fromError(automation::xlerr::NA)), "#N/A");
    EXPECT_EQ(f.format(Value::empty()), "");
    EXPECT_EQ(f.format(Value::fromText("t")), "Text: t");
}

TEST(NumberFormat, Accounting) {
    // builtinFormatCode maps a built-in format id to its code. The leading and trailing spaces
    // come from the '_' padding in those codes.
    const NumberFormat& a = NumberFormat::get(builtinFormatCode(43));
    EXPECT_EQ(a.format(1234.5), " 1,234.50 ");
    EXPECT_EQ(a.format(-1234.5), " (1,234.50)");
    EXPECT_EQ(a.format(0), " -   ");
    EXPECT_EQ(a.formatText("abc"), " abc ");
    const NumberFormat& c = NumberFormat::get(builtinFormatCode(44));
    EXPECT_EQ(c.format(1234.5), " $1,234.50 ");
    EXPECT_EQ(NumberFormat::get(builtinFormatCode(5)).format(-1234), "($1,234)");
    EXPECT_EQ(NumberFormat::get(builtinFormatCode(8)).format(1234), "$1,234.00 ");
    EXPECT_EQ(NumberFormat::get(builtinFormatCode(37)).format(-1234), "(1,234)");
}

TEST(NumberFormat, DatesInThe1900System) {
    // Under the 1900 system serial 60 is 29 February 1900 and serial 0 shows as 1/0/1900. 1.999999
    // shown to whole seconds rounds up into the next day.
    checkAll({
        {"m/d/yyyy", 1, "1/1/1900"},
        {"m/d/yyyy", 0, "1/0/1900"},
        {"m/d/yyyy", 59, "2/28/1900"},
        {"m/d/yyyy", 60, "2/29/1900"},  // the day that never was
        {"m/d/yyyy", 61, "3/1/1900"},
        {"m/d/yyyy", 45000, "3/15/2023"},
        {"m/d/yyyy", 2958465, "12/31/9999"},
        {"dddd, mmmm d, yyyy", 45000, "Wednesday, March 15, 2023"},
        {"ddd d-mmm-yy", 1, "Sun 1-Jan-00"},
        {"dddd", 0, "Saturday"},
        {"dddd", 61, "Thursday"},
        {"d", 0, "0"},
        {"mmmmm", 45000, "M"},
        {"d-mmm", 45000, "15-Mar"},
        {"mmm-yy", 45000, "Mar-23"},
        {"dd/mm/yyyy", 45000, "15/03/2023"},
        {"yyyy-mm-dd hh:mm", 45000.5, "2023-03-15 12:00"},
        {"YYYY-MM-DD", 45000, "2023-03-15"},
        {"[$-409]m/d/yy h:mm AM/PM;@", 45000.25, "3/15/23 6:00 AM"},
        {"m/d/yyyy h:mm:ss", 1.999999, "1/2/1900 0:00:00"},
    });
}

TEST(NumberFormat, Times) {
    // The fraction of a day for 10:29:40. "h:mm" shows it as 10:29 because minutes come from
    // truncated seconds.
    const double t102940 = (10 * 3600 + 29 * 60 + 40) / 86400.0;
    // Bracketed units count elapsed time across days, so 1.5 days under "[h]:mm:ss" is 36 hours.
    checkAll({
        {"h:mm AM/PM", 0.5, "12:00 PM"},
        {"h:mm AM/PM", 0, "12:00 AM"},
        {"h:mm:ss AM/PM", 0.75, "6:00:00 PM"},
        {"h:mm am/pm", 0.75, "6:00 pm"},
        {"h:mm a/p", 0.25, "6:00 a"},
        {"h:mm", 0.5, "12:00"},
        {"hh:mm:ss", 0.25, "06:00:00"},
        {"h:mm", t102940, "10:29"},  // seconds are cut, not rounded into minutes
        {"h:mm:ss", 0.999999, "0:00:00"},
        {"mm:ss", 0.0123, "17:43"},
        {"mmss.0", 0.0123, "1742.7"},
        {"h:mm:ss.00", 0.5 + 1.234 / 86400, "12:00:01.23"},
        {"h \"h\" m \"min\"", 0.0625, "1 h 30 min"},
        {"[h]:mm:ss", 1.5, "36:00:00"},
        {"[h]:mm:ss", 2.75, "66:00:00"},
        {"[hh]:mm", 0.25, "06:00"},
        {"[mm]:ss", 0.5, "720:00"},
        {"[s]", 1, "86400"},
        {"[h]:mm;-[h]:mm", -0.5, "-12:00"},
    });
}

TEST(NumberFormat, CodesAsWorkbooksStoreThem) {
    // Escapes and spacing as the program writes them into styles.xml.
    checkAll({
        {"0.00_ ;\\-0.00\\ ", -1, "-1.00 "},
        {"0.00_ ;[Red]\\-0.00\\ ", 1, "1.00 "},
        {"0.00;[Red]0.00", -1, "1.00"},
        {"\\$#,##0", 1234.5, "$1,235"},
        {"[Red]0.0%\\ \"a\"", 0.5, "50.0% a"},
        {"[$¥-411]#,##0.00", 1234.5, "¥1,234.50"},
        {"yyyy\\-mm\\-dd", 45000, "2023-03-15"},
        {"d\\-m\\-yyyy", 45000, "15-3-2023"},
        {"mmmm\\ d\\ yyyy", 45000, "March 15 2023"},
        {" d mmmm yyy", 45000, " 15 March 2023"},
        {"mmm\\ d\\ yyyy\\ hh:mm\\ AM/PM", 45000.75, "Mar 15 2023 06:00 PM"},
        {"dd/mm/yy\\ hh:mm", 45000.75, "15/03/23 18:00"},
        {"hh:mm;@", 0.5, "12:00"},
        {"mm/dd/yy", 45000, "03/15/23"},
    });
}

TEST(NumberFormat, DatesThatCannotShow) {
    // A date or time code cannot show a negative serial or one past the last day, 2958466; up to
    // 2958465.5 it can. When it cannot, format gives a row of '#'.
    for (const char* code : {"m/d/yyyy", "h:mm", "[h]:mm:ss"}) {
        const NumberFormat& f = NumberFormat::get(code);
        EXPECT_FALSE(f.canDisplay(-1)) << code;
        EXPECT_FALSE(f.canDisplay(2958466)) << code;
        EXPECT_TRUE(f.canDisplay(2958465.5)) << code;
        EXPECT_EQ(f.format(-1), "###########") << code;
    }
    // A single conditional section that 5 does not match leaves the value with no section to show
    // it.
    EXPECT_FALSE(NumberFormat::get("[>100]0").canDisplay(5));
    EXPECT_TRUE(NumberFormat::get("0").canDisplay(-5));
}

TEST(NumberFormat, DatesInThe1904System) {
    // In the 1904 system serial 0 is 1/1/1904, and a negative serial shows a minus before the date
    // of its absolute value, so -1 gives "-1/2/1904".
    const FormatOptions o{DateSystem::Date1904};
    checkAll({
        {"m/d/yyyy", 0, "1/1/1904"},
        {"m/d/yyyy", 1461, "1/1/1908"},
        {"dddd", 0, "Friday"},
        {"h:mm", 0.5, "12:00"},
        {"[h]:mm", -1.5, "-36:00"},
        {"m/d/yyyy", -1, "-1/2/1904"},
    }, o);
}

TEST(NumberFormat, Variants) {
    // A Date variant formats as its serial, Currency and integer variants as numbers, a string as
    // text, and empty or null variants as blank.
    const NumberFormat& d = NumberFormat::get("m/d/yyyy");
    EXPECT_EQ(d.format(automation::Variant(automation::Date{45000})), "3/15/2023");
    EXPECT_EQ(NumberFormat::get("0.00").format(automation::Variant(automation::Currency::fromDouble(2.5))), "2.50");
    EXPECT_EQ(NumberFormat::get("0.00").format(automation::Variant(int32_t{7})), "7.00");
    EXPECT_EQ(d.format(automation::Variant("x")), "x");
    EXPECT_EQ(d.format(automation::Variant(true)), "TRUE");
    EXPECT_EQ(d.format(automation::Variant::error(automation::xlerr::Ref)), "#REF!");
    EXPECT_EQ(d.format(automation::Variant()), "");
    EXPECT_EQ(d.format(automation::Variant::null()), "");
}

TEST(NumberFormat, Classification) {
    // Each row gives the expected category and the four flag queries for one code.
    struct Row {
        const char* code;
        FormatCategory category;
        bool dateTime, currency, percent, text;
    };
    const Row rows[] = {
        {"General", FormatCategory::General, false, false, false, false},
        {"", FormatCategory::General, false, false, false, false},
        {"0.00", FormatCategory::Number, false, false, false, false},
        {"#,##0_);[Red](#,##0)", FormatCategory::Number, false, false, false, false},
        {"$#,##0", FormatCategory::Currency, false, true, false, false},
        {"\"$\"#,##0.00_);(\"$\"#,##0.00)", FormatCategory::Currency, false, true, false, false},
        {"[$€-407] #,##0", FormatCategory::Currency, false, true, false, false},
        {"#,##0 \\€", FormatCategory::Currency, false, true, false, false},
        {"[$-409]m/d/yyyy", FormatCategory::Date, true, false, false, false},
        {"0%", FormatCategory::Percent, false, false, true, false},
        {"0.00E+00", FormatCategory::Scientific, false, false, false, false},
        {"# ?/?", FormatCategory::Fraction, false, false, false, false},
        {"h:mm", FormatCategory::Time, true, false, false, false},
        {"[h]:mm:ss", FormatCategory::Time, true, false, false, false},
        {"mmss.0", FormatCategory::Time, true, false, false, false},
        {"m/d/yyyy h:mm", FormatCategory::DateTime, true, false, false, false},
        {"@", FormatCategory::Text, false, false, false, true},
        {"\"Total\"", FormatCategory::Number, false, false, false, false},
        {";;;", FormatCategory::Number, false, false, false, false},
        {"\"$\"General", FormatCategory::Currency, false, true, false, false},
    };
    for (const Row& r : rows) {
        const NumberFormat& f = NumberFormat::get(r.code);
        EXPECT_EQ(f.category(), r.category) << r.code;
        EXPECT_EQ(f.isDateTime(), r.dateTime) << r.code;
        EXPECT_EQ(f.isCurrency(), r.currency) << r.code;
        EXPECT_EQ(f.isPercent(), r.percent) << r.code;
        EXPECT_EQ(f.isText(), r.text) << r.code;
    }
    EXPECT_TRUE(NumberFormat::get("h:mm").hasTime());
    EXPECT_FALSE(NumberFormat::get("h:mm").hasDate());
    EXPECT_TRUE(NumberFormat::get(builtinFormatCode(44)).isCurrency());
    EXPECT_FALSE(NumberFormat::get(builtinFormatCode(43)).isCurrency());
}

TEST(NumberFormat, UnreadableCodesFallBackToGeneral) {
    // Each of these codes fails to compile; the format then reports itself invalid and renders
    // like General.
    for (const char* code : {"0.00\"", "[Purple]0", "0;0;0;0;0", "[<abc]0", "0[Red"}) {
        const NumberFormat f(code);
        EXPECT_FALSE(f.isValid()) << code;
        EXPECT_EQ(f.format(1.5), "1.5") << code;
    }
    for (const char* code : {"[Red]0", "[Color10]0", "[DBNum1]0", "[<=100]0;0", "\"a;b\"0"}) EXPECT_TRUE(NumberFormat(code).isValid()) << code;
    EXPECT_EQ(NumberFormat::get("\"a;b\"0").format(1), "a;b1");
}

TEST(NumberFormat, CacheReturnsOneFormatPerCode) {
    // get returns the same object for the same code and a different one for a different code.
    const NumberFormat& a = NumberFormat::get("0.000");
    EXPECT_EQ(&a, &NumberFormat::get("0.000"));
    EXPECT_NE(&a, &NumberFormat::get("0.0000"));
    EXPECT_EQ(&NumberFormat::get("0.000"), &a);
    EXPECT_EQ(a.code(), "0.000");

    // Many threads compiling and formatting the same codes at once.
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                // The codes run from "0.0;(0)" to "0.0000000;(0)", so eight threads compete for
                // the same seven cache entries. -1 falls in the second section, which shows "(1)".
                const std::string code = "0." + std::string(static_cast<std::size_t>(i % 7 + 1), '0') + ";(0)";
                if (NumberFormat::get(code).format(-1) != "(1)") ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(NumberFormat, ArbitraryCodesNeverBreak) {
    // Codes as users type them are often malformed: every one must compile and render.
    const std::string alphabet = "0#?.,%E+-/@ymdhsAP[]\"\\_*;$ :<>=12e!G";
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator, so every run produces the same codes.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    const double values[] = {0, -1, 1.5, -0.001, 1e-300, 1e300, 45000.75, 2958466, -1e15};
    for (int i = 0; i < 3000; ++i) {
        std::string code;
        const int len = static_cast<int>(next() % 14);
        for (int j = 0; j < len; ++j) code += alphabet[next() % alphabet.size()];
        const NumberFormat f(code);
        for (double v : values) {
            const std::string text = f.format(v);
            // The size bound catches codes whose output grows without limit; canDisplay,
            // formatText and category are called only to check that they return.
            EXPECT_LT(text.size(), 2000u) << code;
            (void)f.canDisplay(v, {DateSystem::Date1904});
        }
        (void)f.formatText("abc");
        (void)f.category();
    }
}

TEST(NumberFormat, FifteenDigitsAreTheCorrectlyRoundedOnes) {
    // The digits behind every format are the double rounded to 15 significant digits;
    // printf's "%.14E" rounds the exact binary value and must agree.
    const NumberFormat& f = NumberFormat::get("0.00000000000000E+00");
    // A fixed seed keeps the 22000 values the same from run to run.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    std::vector<double> values = {1.005, 2.675, 0.1 + 0.2, 1.0 / 3, 9.999999999999995, 9.9999999999999953,
                                  0.30000000000000004, 123456789012345.5, 5e-324, 1.7976931348623157e308};
    for (int i = 0; i < 20000; ++i) values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    // Values that end on a half at the 16th digit.
    for (int i = 0; i < 2000; ++i) values.push_back((static_cast<double>(rng() % 1000000000000000ull) * 10 + 5) * 1e-16);
    for (double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.14E", v);
        ASSERT_EQ(f.format(v), expected) << v;
    }
}
