#pragma once
// The compiled form of a number format code: sections of tokens, with what the
// renderer needs to know about each section worked out once at compile time.
// Internal to xlnumfmt.

#include "numfmt/number_format.h"

#include <string>
#include <vector>

namespace xl::numfmt {

enum class TokenType : uint8_t {
    Literal,        // text
    Digit,          // '0', '#' or '?' in `ch`; `part` says where it stands
    Point,          // decimal point of a number
    Percent,
    Exponent,       // "E+" / "E-" (text keeps the letter's case)
    Slash,          // fraction bar
    FixedDenominator,  // "/8": the denominator in `value`
    At,             // text placeholder
    Fill,           // "*x": `ch` repeats to fill a cell
    General,
    Comma,          // resolved at compile time into grouping, scaling or a literal
    // date and time parts; `count` is the run length (yy=2, mmmm=4 ...)
    Year, Month, Day, Hour, Minute, Second,
    ElapsedHour, ElapsedMinute, ElapsedSecond,
    AmPm,           // text holds the AM text and the PM text: "AMPM", "amPM", "AP" ...
    SecondFraction, // ".00": `count` digits
};

enum class DigitPart : uint8_t { Integer, Decimal, Exponent, FractionInteger, Numerator, Denominator };

struct Token {
    TokenType type = TokenType::Literal;
    char ch = 0;
    DigitPart part = DigitPart::Integer;
    uint8_t count = 0;
    int value = 0;
    std::string text;
};

struct Condition {
    enum class Op : uint8_t { None, Lt, Le, Gt, Ge, Eq, Ne };
    Op op = Op::None;
    double value = 0;
    bool test(double v) const;
};

enum class SectionKind : uint8_t { Empty, General, Number, Date, Text };

struct Section {
    std::vector<Token> tokens;
    SectionKind kind = SectionKind::Empty;
    Condition condition;

    // numbers
    int integerDigits = 0;
    int decimalDigits = 0;
    int exponentZeros = 0;     // minimum exponent digits
    int percent = 0;           // each '%' multiplies by 100
    int scale = 0;             // each trailing ',' divides by 1000
    bool grouping = false;
    bool exponent = false;
    bool fraction = false;
    bool integerHasHash = false;
    int numeratorDigits = 0;
    int denominatorDigits = 0;
    int fixedDenominator = 0;
    std::string numeratorPattern;    // the placeholder characters, left to right
    std::string denominatorPattern;

    // dates and times
    bool hasDate = false;
    bool hasTime = false;
    bool twelveHour = false;
    int secondDecimals = 0;

    bool currency = false;
    bool hasFill = false;
};

struct NumberFormat::Compiled {
    std::string code;
    bool valid = true;
    std::vector<Section> sections;
    int numericSections = 0;  // the first ones; numbers choose among these
    int textSection = -1;
    FormatCategory category = FormatCategory::General;
    // Numbers show as General alone: one section, no condition, no text around it.
    bool plainGeneral = false;
};

// Parses `code`; on a code that cannot be read, returns a General format with valid false.
void compileFormat(std::string_view code, NumberFormat::Compiled& out);

}  // namespace xl::numfmt
