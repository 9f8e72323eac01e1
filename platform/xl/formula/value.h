#pragma once
// The value a formula evaluates to: a scalar (empty, number, text, Boolean, error),
// an array (a matrix of scalars) or a reference. Plain numbers and Booleans are held
// inline; arrays are shared and immutable once built.

#include "formula/reference.h"

#include <automation/variant.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace xl::formula {

// The error values, numbered as automation::xlerr carries them in a Variant.
enum class ErrorValue : int32_t {
    Null = automation::xlerr::Null,   // #NULL!
    Div0 = automation::xlerr::Div0,   // #DIV/0!
    Value = automation::xlerr::Value, // #VALUE!
    Ref = automation::xlerr::Ref,     // #REF!
    Name = automation::xlerr::Name,   // #NAME?
    Num = automation::xlerr::Num,     // #NUM!
    NA = automation::xlerr::NA,       // #N/A
};

// "#DIV/0!" and so on; "" for a code that is no error value.
std::string_view errorText(ErrorValue e);
// The error value a text names ("#n/a" too: case does not matter).
std::optional<ErrorValue> errorFromText(std::string_view text);

enum class ValueKind : uint8_t { Empty, Number, Text, Boolean, Error, Array, Reference };

class Array;

class Value {
public:
    Value() = default;
    Value(double d) : v_(d) {}
    Value(int i) : v_(static_cast<double>(i)) {}
    Value(bool b) : v_(b) {}
    Value(ErrorValue e) : v_(e) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::shared_ptr<const Array> a) : v_(std::move(a)) {}
    Value(Array a);
    Value(Reference r) : v_(std::make_shared<const Reference>(std::move(r))) {}
    Value(std::shared_ptr<const Reference> r) : v_(std::move(r)) {}
    Value(const Area& a) : Value(Reference(a)) {}

    ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
    bool isEmpty() const { return v_.index() == 0; }
    bool isNumber() const { return v_.index() == 1; }
    bool isText() const { return v_.index() == 2; }
    bool isBoolean() const { return v_.index() == 3; }
    bool isError() const { return v_.index() == 4; }
    bool isArray() const { return v_.index() == 5; }
    bool isReference() const { return v_.index() == 6; }
    bool isScalar() const { return v_.index() <= 4; }

    // Direct access; the caller checks the kind first.
    double number() const { return std::get<1>(v_); }
    const std::string& text() const { return std::get<2>(v_); }
    bool boolean() const { return std::get<3>(v_); }
    ErrorValue error() const { return std::get<4>(v_); }
    const Array& array() const { return *std::get<5>(v_); }
    const std::shared_ptr<const Array>& arrayPtr() const { return std::get<5>(v_); }
    const Reference& reference() const { return *std::get<6>(v_); }

    // Same kind and same value: texts exactly, arrays element by element.
    bool operator==(const Value& o) const;

private:
    std::variant<std::monostate, double, std::string, bool, ErrorValue, std::shared_ptr<const Array>,
                 std::shared_ptr<const Reference>>
        v_;
};

// A matrix of scalars, stored row by row.
class Array {
public:
    Array() = default;
    Array(int32_t rows, int32_t columns, Value fill = Value()) :
        rows_(rows), columns_(columns), items_(static_cast<std::size_t>(rows) * columns, fill) {}

    int32_t rows() const { return rows_; }
    int32_t columns() const { return columns_; }
    std::size_t size() const { return items_.size(); }
    const Value& at(int32_t row, int32_t column) const { return items_[static_cast<std::size_t>(row) * columns_ + column]; }
    Value& at(int32_t row, int32_t column) { return items_[static_cast<std::size_t>(row) * columns_ + column]; }
    const std::vector<Value>& items() const { return items_; }
    std::vector<Value>& items() { return items_; }
    bool operator==(const Array&) const = default;

private:
    int32_t rows_ = 0;
    int32_t columns_ = 0;
    std::vector<Value> items_;
};

inline Value::Value(Array a) : v_(std::make_shared<const Array>(std::move(a))) {}

// --- Coercion, as the program applies it to operands -------------------------------

// A scalar as a number: numbers as they are, TRUE 1, FALSE 0, empty 0, text that
// reads as a number, date, time or percentage ("1e3", " 12 ", "50%", "1/2/2024",
// "10:30"), else #VALUE!; errors pass through. Non-scalars give #VALUE!.
// Date texts give serials of the 1904 system when `date1904` (the book's system):
// a date before 1904 is then no number.
std::variant<double, ErrorValue> toNumber(const Value& v, bool date1904 = false);
// Reads text as the program does when text meets an arithmetic operator.
std::optional<double> textToNumber(std::string_view text, bool date1904 = false);
// The part of that reading that takes dates and times ("1/2/2024", "10:30 PM",
// "2024-01-02 10:30"), as a serial; nothing for any other text, plain numbers too.
std::optional<double> dateTimeFromText(std::string_view text, bool date1904 = false);
// A scalar as text: numbers in the General format ("0.1", "1E+20"), TRUE/FALSE, empty "".
std::variant<std::string, ErrorValue> toText(const Value& v);
// A scalar as a Boolean: numbers (non-zero), "TRUE"/"FALSE" in any case, empty FALSE.
std::variant<bool, ErrorValue> toBoolean(const Value& v);
// The General-format text of a number, as a cell shows it without a format.
std::string numberText(double d);

// Compares two scalars as the comparison operators do: numbers < texts < FALSE < TRUE,
// numbers equal when they agree to 15 significant digits, texts without regard to case, an empty operand taking the other's kind's zero
// (0, "" or FALSE). Negative, zero or positive. Errors must be handled by the caller.
int compareScalars(const Value& a, const Value& b);

// --- Automation values ---------------------------------------------------------------

// Scalars map to Empty, Double, String, Boolean and Error (CVErr) values; arrays to
// a 2-D array with lower bounds 1. References cannot be converted here (the host
// reads them): they give Error 2023.
automation::Variant toVariant(const Value& v);
// Integers, currency and dates become numbers; Null becomes empty; 1-D arrays one row.
Value fromVariant(const automation::Variant& v);

}  // namespace xl::formula
