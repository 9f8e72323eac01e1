#include "automation/variant.h"

#include "automation/error.h"
#include "automation/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace automation {

// ---- SafeArray ----

SafeArray::SafeArray(int32_t lower, int32_t count)
    : bounds_{{lower, count}}, items_(static_cast<std::size_t>(std::max(count, 0)))
{
}

SafeArray::SafeArray(int32_t lower1, int32_t count1, int32_t lower2, int32_t count2)
    : bounds_{{lower1, count1}, {lower2, count2}},
      items_(static_cast<std::size_t>(std::max(count1, 0)) * static_cast<std::size_t>(std::max(count2, 0)))
{
}

int32_t SafeArray::lbound(int dim) const
{
    if (dim < 1 || dim > dims())
        throw AutomationError(err::SubscriptOutOfRange);
    return bounds_[dim - 1].lower;
}

int32_t SafeArray::ubound(int dim) const
{
    return lbound(dim) + bounds_[dim - 1].count - 1;
}

int32_t SafeArray::count(int dim) const
{
    if (dim < 1 || dim > dims())
        throw AutomationError(err::SubscriptOutOfRange);
    return bounds_[dim - 1].count;
}

std::size_t SafeArray::offset(int32_t i, int32_t j) const
{
    if (dims() == 1) {
        const auto& b = bounds_[0];
        if (i < b.lower || i >= b.lower + b.count)
            throw AutomationError(err::SubscriptOutOfRange);
        return static_cast<std::size_t>(i - b.lower);
    }
    if (dims() != 2)
        throw AutomationError(err::SubscriptOutOfRange);
    const auto& r = bounds_[0];
    const auto& c = bounds_[1];
    if (i < r.lower || i >= r.lower + r.count || j < c.lower || j >= c.lower + c.count)
        throw AutomationError(err::SubscriptOutOfRange);
    return static_cast<std::size_t>(i - r.lower) * static_cast<std::size_t>(c.count) + static_cast<std::size_t>(j - c.lower);
}

Variant& SafeArray::at(int32_t i)
{
    if (dims() != 1)
        throw AutomationError(err::SubscriptOutOfRange);
    return items_[offset(i, 0)];
}
const Variant& SafeArray::at(int32_t i) const { return const_cast<SafeArray*>(this)->at(i); }
Variant& SafeArray::at(int32_t i, int32_t j)
{
    if (dims() != 2)
        throw AutomationError(err::SubscriptOutOfRange);
    return items_[offset(i, j)];
}
const Variant& SafeArray::at(int32_t i, int32_t j) const { return const_cast<SafeArray*>(this)->at(i, j); }

bool SafeArray::operator==(const SafeArray& o) const
{
    return bounds_ == o.bounds_ && items_ == o.items_;
}

// ---- Currency ----

Currency Currency::fromDouble(double d)
{
    const double scaled = roundHalfEven(d * 10000.0);
    if (!(std::fabs(scaled) < 9.2233720368547758e18))
        throw AutomationError(err::Overflow);
    return Currency{static_cast<int64_t>(scaled)};
}

// ---- Variant ----

VarType Variant::type() const
{
    switch (v_.index()) {
    case 0: return VarType::Empty;
    case 1: return VarType::Null;
    case 2: return VarType::Integer;
    case 3: return VarType::Long;
    case 4: return VarType::Double;
    case 5: return VarType::Currency;
    case 6: return VarType::Date;
    case 7: return VarType::String;
    case 8: return VarType::Boolean;
    case 9: return VarType::Error;
    case 10: return VarType::Object;
    default: return VarType::Array;
    }
}

bool Variant::isNumber() const
{
    const auto t = type();
    return t == VarType::Integer || t == VarType::Long || t == VarType::Double || t == VarType::Currency ||
           t == VarType::Date;
}

const std::string& Variant::string() const
{
    if (auto p = std::get_if<std::string>(&v_))
        return *p;
    throw AutomationError(err::TypeMismatch);
}

bool Variant::boolean() const
{
    if (auto p = std::get_if<bool>(&v_))
        return *p;
    throw AutomationError(err::TypeMismatch);
}

int32_t Variant::errorCode() const
{
    if (auto p = std::get_if<ErrorCode>(&v_))
        return p->code;
    throw AutomationError(err::TypeMismatch);
}

const ObjectRef& Variant::object() const
{
    if (auto p = std::get_if<ObjectRef>(&v_))
        return *p;
    throw AutomationError(err::TypeMismatch);
}

const SafeArray& Variant::array() const
{
    if (auto p = std::get_if<std::shared_ptr<SafeArray>>(&v_))
        return **p;
    throw AutomationError(err::TypeMismatch);
}

SafeArray& Variant::array()
{
    if (auto p = std::get_if<std::shared_ptr<SafeArray>>(&v_)) {
        if (p->use_count() > 1)  // arrays are values: copy before writing into a shared one
            *p = std::make_shared<SafeArray>(**p);
        return **p;
    }
    throw AutomationError(err::TypeMismatch);
}

double Variant::toDouble() const
{
    switch (type()) {
    case VarType::Empty: return 0;
    case VarType::Null: throw AutomationError(err::InvalidUseOfNull);
    case VarType::Integer: return std::get<int16_t>(v_);
    case VarType::Long: return std::get<int32_t>(v_);
    case VarType::Double: return std::get<double>(v_);
    case VarType::Currency: return std::get<Currency>(v_).toDouble();
    case VarType::Date: return std::get<Date>(v_).serial;
    case VarType::Boolean: return std::get<bool>(v_) ? -1.0 : 0.0;
    case VarType::String: {
        double d;
        if (parseNumber(std::get<std::string>(v_), d))
            return d;
        throw AutomationError(err::TypeMismatch);
    }
    default: throw AutomationError(err::TypeMismatch);
    }
}

int32_t Variant::toLong() const
{
    switch (type()) {
    case VarType::Integer: return std::get<int16_t>(v_);
    case VarType::Long: return std::get<int32_t>(v_);
    default: break;
    }
    const double r = roundHalfEven(toDouble());
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw AutomationError(err::Overflow);
    return static_cast<int32_t>(r);
}

int16_t Variant::toInteger() const
{
    const int32_t l = toLong();
    if (l < -32768 || l > 32767)
        throw AutomationError(err::Overflow);
    return static_cast<int16_t>(l);
}

bool Variant::toBool() const
{
    switch (type()) {
    case VarType::Boolean: return std::get<bool>(v_);
    case VarType::String: {
        const auto& s = std::get<std::string>(v_);
        if (equalsNoCase(s, "True"))
            return true;
        if (equalsNoCase(s, "False"))
            return false;
        double d;
        if (parseNumber(s, d))
            return d != 0;
        throw AutomationError(err::TypeMismatch);
    }
    default: return toDouble() != 0;
    }
}

std::string Variant::toString() const
{
    switch (type()) {
    case VarType::Empty: return {};
    case VarType::Null: throw AutomationError(err::InvalidUseOfNull);
    case VarType::Integer: return std::to_string(std::get<int16_t>(v_));
    case VarType::Long: return std::to_string(std::get<int32_t>(v_));
    case VarType::Double: return formatNumber(std::get<double>(v_));
    case VarType::Currency: return formatNumber(std::get<Currency>(v_).toDouble());
    case VarType::Date: return formatDate(std::get<Date>(v_).serial);
    case VarType::String: return std::get<std::string>(v_);
    case VarType::Boolean: return std::get<bool>(v_) ? "True" : "False";
    case VarType::Error: return "Error " + std::to_string(std::get<ErrorCode>(v_).code);
    default: throw AutomationError(err::TypeMismatch);
    }
}

Date Variant::toDate() const
{
    if (auto p = std::get_if<Date>(&v_))
        return *p;
    if (isString()) {
        double d;
        if (parseNumber(string(), d))
            return Date{d};
        throw AutomationError(err::TypeMismatch);
    }
    return Date{toDouble()};
}

bool Variant::operator==(const Variant& o) const
{
    if (v_.index() != o.v_.index())
        return false;
    if (isArray())
        return array() == o.array();
    return v_ == o.v_;
}

// ---- free functions ----

std::string typeName(const Variant& v)
{
    switch (v.type()) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Integer: return "Integer";
    case VarType::Long: return "Long";
    case VarType::Double: return "Double";
    case VarType::Currency: return "Currency";
    case VarType::Date: return "Date";
    case VarType::String: return "String";
    case VarType::Boolean: return "Boolean";
    case VarType::Error: return "Error";
    case VarType::Object: return v.object() ? v.object()->TypeName() : "Nothing";
    default: return "Variant()";
    }
}

bool isNumeric(const Variant& v)
{
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Boolean:
        return true;
    case VarType::String: {
        double d;
        return parseNumber(v.string(), d);
    }
    default: return false;
    }
}

bool parseNumber(std::string_view text, double& out)
{
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    std::string_view s = text.substr(b, e - b);
    if (s.empty())
        return false;
    if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
        const std::string digits(s.substr(2));
        char* end = nullptr;
        const unsigned long long v = std::strtoull(digits.c_str(), &end, base);
        if (end == digits.c_str() || *end != '\0')
            return false;
        out = static_cast<double>(v);
        return true;
    }
    // Keep sign, digits, one decimal point and an exponent; thousands separators only before the point.
    std::string clean;
    clean.reserve(s.size());
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-')
        clean += s[i++];
    if (i < s.size() && s[i] == '$')
        ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            clean += c;
            digits = true;
        } else if (c == ',' && !point && digits) {
            continue;
        } else if (c == '.' && !point) {
            clean += c;
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exp += s[j++];
        const std::size_t start = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            exp += s[j++];
        if (j == start)
            return false;
        clean += exp;
        i = j;
    }
    if (i != s.size())
        return false;
    char* end = nullptr;
    const double v = std::strtod(clean.c_str(), &end);
    if (end != clean.c_str() + clean.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

std::string formatNumber(double d)
{
    if (d == 0)
        return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", d);
    std::string s(buf);
    // "%G" writes at least two exponent digits, as the automation language does ("1E+20", "1.5E-07").
    return s;
}

double roundHalfEven(double d)
{
    return std::nearbyint(d);  // the default rounding mode rounds halves to even
}

namespace {

// Civil date from a day count since 1970-01-01 (proleptic Gregorian).
void civilFromDays(int64_t z, int& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}

}  // namespace

std::string formatDate(double serial)
{
    const double whole = std::floor(serial);
    double frac = serial - whole;
    int64_t secs = static_cast<int64_t>(std::llround(frac * 86400.0));
    int64_t days = static_cast<int64_t>(whole);
    if (secs >= 86400) {
        secs -= 86400;
        ++days;
    }
    std::string out;
    if (days != 0) {
        int y;
        unsigned m, d;
        civilFromDays(days - 25569, y, m, d);  // serial 25569 is 1970-01-01
        out = std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
    }
    if (secs != 0 || days == 0) {
        const int h = static_cast<int>(secs / 3600), mi = static_cast<int>(secs / 60 % 60), s = static_cast<int>(secs % 60);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h % 12 == 0 ? 12 : h % 12, mi, s, h < 12 ? "AM" : "PM");
        if (!out.empty())
            out += ' ';
        out += buf;
    }
    return out;
}

}  // namespace automation
