#pragma once
// Number formats: compiles a format code ("#,##0.00;[Red](#,##0.00)", "d-mmm-yy",
// "General", ...) and renders values under it the way the spreadsheet displays
// them, English locale ("." decimal point, "," thousands, English month and day names).
//
// Compiled formats are cached by code: NumberFormat::get is a hash lookup after the
// first call, and the returned reference stays valid for the life of the process.

#include "xl/format_text.h"

#include "numfmt/date_serial.h"

#include <automation/variant.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace xl::numfmt {

struct FormatOptions {
    DateSystem dateSystem = DateSystem::Date1900;
};

// A value to display, without any cell store behind it. Text is viewed, not owned.
struct Value {
    enum class Kind : uint8_t { Empty, Number, Text, Boolean, Error };
    Kind kind = Kind::Empty;
    double number = 0;         // Number; Boolean as 0/1
    std::string_view text;     // Text
    int32_t errorCode = 0;     // Error: automation::xlerr codes (2007 = #DIV/0! ...)

    static Value empty() { return {}; }
    static Value fromNumber(double d) { return {Kind::Number, d, {}, 0}; }
    static Value fromText(std::string_view s) { return {Kind::Text, 0, s, 0}; }
    static Value fromBoolean(bool b) { return {Kind::Boolean, b ? 1.0 : 0.0, {}, 0}; }
    static Value fromError(int32_t code) { return {Kind::Error, 0, {}, code}; }
};

// What a format is, for typing values and choosing defaults.
enum class FormatCategory : uint8_t {
    General,     // "General" (also the empty code)
    Number,      // digit placeholders: "0.00", "#,##0", "0,"
    Currency,    // numbers with a currency symbol or a [$...] symbol tag, accounting formats
    Percent,     // "0%"
    Scientific,  // "0.00E+00"
    Fraction,    // "# ?/?"
    Date,        // date parts only
    Time,        // time parts only (elapsed [h] included)
    DateTime,    // both
    Text,        // "@" only
};

class NumberFormat {
public:
    // The compiled format for `code` from the process-wide cache (thread-safe).
    static const NumberFormat& get(std::string_view code);
    static const NumberFormat& general();

    // Compiles without the cache. A code that cannot be read (unbalanced quotes or
    // brackets, more than four sections, an unknown [..] tag) compiles as General
    // with isValid() false.
    explicit NumberFormat(std::string_view code);
    ~NumberFormat();
    NumberFormat(NumberFormat&&) noexcept;
    NumberFormat& operator=(NumberFormat&&) noexcept;

    const std::string& code() const;
    bool isValid() const;

    // Display text of a value without a column limit (General still keeps to its
    // 11 characters, as the TEXT function does). A number the format cannot show
    // gives a run of "#" (see canDisplay; TEXT answers #VALUE! for those).
    std::string format(double value, const FormatOptions& options = {}) const;
    std::string formatText(std::string_view text) const;
    std::string format(const Value& value, const FormatOptions& options = {}) const;
    // Empty -> "", numbers/dates/currency -> as numbers, String -> text, Boolean ->
    // "TRUE"/"FALSE", Error -> "#N/A" etc., Null -> "", anything else -> "".
    std::string format(const automation::Variant& value, const FormatOptions& options = {}) const;

    // False when the program shows the number as "#####" whatever the width: a date
    // or time section given a value past 31 Dec 9999, or a negative one in the 1900
    // system (the 1904 system shows it with a minus sign), or no section's condition holds.
    bool canDisplay(double value, const FormatOptions& options = {}) const;

    // Classification (by the first section, the one positive numbers use).
    FormatCategory category() const;
    bool isGeneral() const;
    bool isDateTime() const;  // any date or time part: Range.Value gives a Date
    bool hasDate() const;
    bool hasTime() const;
    bool isCurrency() const;  // a currency symbol or [$sym-...] tag: Range.Value gives Currency
    bool isPercent() const;
    bool isText() const;      // one text section: "@", "\"Name: \"@" (typed entries stay text)

    struct Compiled;  // implementation detail
    const Compiled& compiled() const { return *impl_; }

private:
    std::unique_ptr<Compiled> impl_;
};

// Convenience: NumberFormat::get(code).format(value, options).
std::string formatValue(const Value& value, std::string_view code, const FormatOptions& options = {});
std::string formatNumber(double value, std::string_view code, const FormatOptions& options = {});

// The General format limited to `maxChars` characters (the minus sign not counted):
// decimals are dropped to fit, and numbers whose integer part does not fit (or very
// small ones) switch to scientific form ("1.23457E+11"). "" when even that does not fit.
std::string formatGeneral(double value, int maxChars = 11);

// The text of an error value: 2007 -> "#DIV/0!", 2042 -> "#N/A" ...
std::string_view errorText(int32_t code);

using xl::kShortDateCode;  // the system's short date form

}  // namespace xl::numfmt
