#pragma once
// The automation value: empty, null, integers, double, currency, date, text,
// Boolean, error value, object reference and arrays that keep their lower bounds.
// Conversions follow the automation language's rules where callers rely on them.

#include "automation/object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace automation {

// The type numbers of the automation platform (VarType).
enum class VarType : uint16_t {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Error = 10,
    Boolean = 11,
    Array = 0x2000,
};

// The spreadsheet's error values, as error codes carried in a Variant.
namespace xlerr {
inline constexpr int32_t Null = 2000;   // #NULL!
inline constexpr int32_t Div0 = 2007;   // #DIV/0!
inline constexpr int32_t Value = 2015;  // #VALUE!
inline constexpr int32_t Ref = 2023;    // #REF!
inline constexpr int32_t Name = 2029;   // #NAME?
inline constexpr int32_t Num = 2036;    // #NUM!
inline constexpr int32_t NA = 2042;     // #N/A
}  // namespace xlerr

struct NullValue {
    bool operator==(const NullValue&) const = default;
};
// A currency amount: a 64-bit integer counting ten-thousandths.
struct Currency {
    int64_t scaled = 0;
    double toDouble() const { return static_cast<double>(scaled) / 10000.0; }
    static Currency fromDouble(double d);
    bool operator==(const Currency&) const = default;
};
// A date: the spreadsheet's serial day number (whole days since 30 Dec 1899), time as fraction.
struct Date {
    double serial = 0;
    bool operator==(const Date&) const = default;
};
struct ErrorCode {
    int32_t code = 0;
    bool operator==(const ErrorCode&) const = default;
};

class Variant;

// An array of one or two dimensions; each dimension keeps its own lower bound.
// Two-dimensional arrays are stored row by row (first index outermost).
class SafeArray {
public:
    SafeArray() = default;
    SafeArray(int32_t lower, int32_t count);                                        // 1-D
    SafeArray(int32_t lower1, int32_t count1, int32_t lower2, int32_t count2);      // 2-D

    int dims() const { return static_cast<int>(bounds_.size()); }
    int32_t lbound(int dim = 1) const;
    int32_t ubound(int dim = 1) const;
    int32_t count(int dim = 1) const;
    std::size_t size() const;

    Variant& at(int32_t i);
    const Variant& at(int32_t i) const;
    Variant& at(int32_t i, int32_t j);
    const Variant& at(int32_t i, int32_t j) const;

    std::vector<Variant>& items() { return items_; }
    const std::vector<Variant>& items() const { return items_; }

    bool operator==(const SafeArray& o) const;

private:
    struct Bound {
        int32_t lower;
        int32_t count;
        bool operator==(const Bound&) const = default;
    };
    std::size_t offset(int32_t i, int32_t j) const;

    std::vector<Bound> bounds_;
    std::vector<Variant> items_;
};

class Variant {
public:
    Variant() = default;
    Variant(NullValue v) : v_(v) {}
    Variant(int16_t i) : v_(i) {}
    Variant(int32_t i) : v_(i) {}
    Variant(double d) : v_(d) {}
    Variant(Currency c) : v_(c) {}
    Variant(Date d) : v_(d) {}
    Variant(std::string s) : v_(std::move(s)) {}
    Variant(std::string_view s) : v_(std::string(s)) {}
    Variant(const char* s) : v_(std::string(s)) {}
    Variant(bool b) : v_(b) {}
    Variant(ErrorCode e) : v_(e) {}
    Variant(ObjectRef o) : v_(std::move(o)) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Variant(std::shared_ptr<T> o) : v_(ObjectRef(std::move(o))) {}
    Variant(SafeArray a) : v_(std::make_shared<SafeArray>(std::move(a))) {}

    static Variant null() { return Variant(NullValue{}); }
    static Variant error(int32_t code) { return Variant(ErrorCode{code}); }

    VarType type() const;
    bool isEmpty() const { return v_.index() == 0; }
    bool isNull() const { return std::holds_alternative<NullValue>(v_); }
    bool isString() const { return std::holds_alternative<std::string>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }
    bool isError() const { return std::holds_alternative<ErrorCode>(v_); }
    bool isObject() const { return std::holds_alternative<ObjectRef>(v_); }
    bool isArray() const { return std::holds_alternative<std::shared_ptr<SafeArray>>(v_); }
    bool isDate() const { return std::holds_alternative<Date>(v_); }
    // Integer, Long, Double, Currency or Date.
    bool isNumber() const;

    // Direct access; each throws a type mismatch when the value is of another type.
    const std::string& string() const;
    bool boolean() const;
    int32_t errorCode() const;
    const ObjectRef& object() const;
    const SafeArray& array() const;
    SafeArray& array();

    // Conversions by the automation language's rules (CDbl, CLng, CInt, CBool, CStr, CDate).
    double toDouble() const;
    int32_t toLong() const;    // rounds half to even; overflow raises error 6
    int16_t toInteger() const;
    bool toBool() const;
    std::string toString() const;
    Date toDate() const;

    // Same type and same value; texts compare exactly, objects by identity.
    bool operator==(const Variant& o) const;

private:
    std::variant<std::monostate, NullValue, int16_t, int32_t, double, Currency, Date, std::string, bool,
                 ErrorCode, ObjectRef, std::shared_ptr<SafeArray>>
        v_;
};

// Out of the class: std::vector<Variant> needs Variant complete (clang checks it early).
inline std::size_t SafeArray::size() const { return items_.size(); }

// The automation language's TypeName: "Empty", "Null", "Integer", "Long", "Double",
// "Currency", "Date", "String", "Boolean", "Error", the object's class name,
// "Nothing" for a null object, and the element type followed by "()" for arrays.
std::string typeName(const Variant& v);

// IsNumeric: numbers, dates, Booleans, Empty, and text that reads as a number.
bool isNumeric(const Variant& v);

// Reads text as a number the way CDbl does: leading and trailing blanks, a sign,
// thousands separators, decimals, an exponent, "&H" and "&O" prefixes. False when it is no number.
bool parseNumber(std::string_view text, double& out);

// Formats a double as CStr does: up to 15 significant digits, no trailing zeros,
// scientific notation ("1E+20", "1.5E-07") outside the plain range.
std::string formatNumber(double d);

// Rounds to the nearest integer, halves to the even neighbour (the rounding of CLng and CInt).
double roundHalfEven(double d);

// Text of a date serial as CStr gives it for the English locale: "m/d/yyyy",
// "h:mm:ss AM" or both.
std::string formatDate(double serial);

}  // namespace automation
