/*
 * Converts cell values between kinds: numbers from text (plain decimals, currency, percent,
 * parenthesized negatives, dates and times), text from numbers at 15 significant digits, booleans,
 * and the automation Variant form, plus scalar ordering and column letters. Text becomes a number
 * through plainNumber first and only then dateTimeFromText, which tries a time, a date, then a
 * date followed by a time. Dates are built by dateSerial as 1900-system serials and shifted when
 * the book uses the 1904 system. EvalContext's default clock and random source sit at the end.
 */
#include "formula/value.h"

#include "numfmt/date_serial.h"

#include <automation/text.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

namespace xl::formula {
namespace {

struct ErrorName {
    ErrorValue error;
    std::string_view text;
};
// The seven errors errorFromText reads back; errorText also searches savedErrorNames, so those
// print but never parse from text.
constexpr ErrorName errorNames[] = {
    {ErrorValue::Null, "#NULL!"}, {ErrorValue::Div0, "#DIV/0!"}, {ErrorValue::Value, "#VALUE!"},
    {ErrorValue::Ref, "#REF!"},   {ErrorValue::Name, "#NAME?"},  {ErrorValue::Num, "#NUM!"},
    {ErrorValue::NA, "#N/A"},
};
// Errors the host never makes but a file saves as a cell's value: kept as saved.
constexpr ErrorName savedErrorNames[] = {
    {ErrorValue(2043), "#GETTING_DATA"}, {ErrorValue(2045), "#SPILL!"}, {ErrorValue(2050), "#CALC!"}};

// Strips spaces, tabs and line breaks from both ends; other whitespace stays.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal: digits with optional thousands separators, a point, an exponent.
std::optional<double> plainNumber(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    // Digits and the point are copied without separators so strtod reads one plain decimal:
    // 1,234.5 becomes 1234.5.
    std::string clean;
    clean.reserve(s.size());
    std::size_t i = 0;
    bool digits = false, point = false;
    int groupDigits = -1;  // digits since the last thousands separator; -1 before any separator
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (isDigit(c)) {
            digits = true;
            clean += c;
            // Only integer-part digits count toward a group.
            if (groupDigits >= 0 && !point)
                ++groupDigits;
        } else if (c == ',' && !point && digits) {
            if (groupDigits >= 0 && groupDigits != 3)
                return std::nullopt;
            groupDigits = 0;
        } else if (c == '.' && !point) {
            if (groupDigits >= 0 && groupDigits != 3)
                return std::nullopt;
            point = true;
            clean += c;
        } else {
            // Any other character ends the mantissa; only an exponent may follow, and anything
            // after that rejects the text.
            break;
        }
    }
    if (!digits || (groupDigits >= 0 && !point && groupDigits != 3))
        return std::nullopt;
    // The exponent needs a digit after its optional sign: 1e5 and 2E-3 pass, 1e and 1e+ fail.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        clean += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            clean += s[i++];
        if (i >= s.size() || !isDigit(s[i]))
            return std::nullopt;
        while (i < s.size() && isDigit(s[i]))
            clean += s[i++];
    }
    if (i != s.size())
        return std::nullopt;
    return std::strtod(clean.c_str(), nullptr);
}

// Days since 1899-12-30 of a civil date, with the program's 1900 leap-year quirk
// (serial 60 is 29 Feb 1900).
std::optional<double> dateSerial(int y, int m, int d)
{
    // Two-digit years pivot at 30: 29 means 2029 and 30 means 1930.
    if (y < 100)
        y += y < 30 ? 2000 : 1900;
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // February 1900 gets 29 days although 1900 is not a leap year, to hold serial 60.
    const int maxDay = monthDays[m - 1] + (m == 2 && (leap || y == 1900) ? 1 : 0);
    if (d > maxDay)
        return std::nullopt;
    if (y == 1900 && m == 2 && d == 29)
        return 60.0;
    // days from civil (proleptic Gregorian), then shifted to the 1899-12-30 epoch
    const int yy = y - (m <= 2 ? 1 : 0);
    const int era = yy / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = static_cast<long>(era) * 146097 + doe - 719468;  // since 1970-01-01
    double serial = static_cast<double>(days + 25569);
    // Days before 1 March 1900 drop by one to leave room for serial 60: 1 Jan 1900 comes out as 2
    // and is returned as 1, while 1 Mar 1900 stays 61.
    if (serial < 61)
        serial -= 1;  // before the phantom 29 Feb 1900
    return serial;
}

// Month 1 to 12 from the first three letters in any case, so jan and JANUARY both give 1; 0 when
// none match or the text is shorter than three.
int monthFromName(std::string_view s)
{
    static constexpr std::string_view names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                  "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() < 3)
        return 0;
    const std::string lower = automation::toLower(s);
    for (int i = 0; i < 12; ++i)
        if (lower.compare(0, 3, names[i]) == 0)
            return i + 1;
    return 0;
}

// Day fraction from h:m, h:m:s or h:m:s.f with an optional AM/PM suffix; a bare hour is accepted
// only with the suffix, as in "3 PM".
std::optional<double> timeFraction(std::string_view s)
{
    s = trim(s);
    // -1 without a suffix, else 0 for AM and 1 for PM.
    int pm = -1;
    if (s.size() >= 2) {
        const std::string tail = automation::toUpper(s.substr(s.size() - 2));
        if (tail == "AM" || tail == "PM") {
            pm = tail == "PM";
            s = trim(s.substr(0, s.size() - 2));
        }
    }
    int parts[3] = {0, 0, 0};
    double seconds = 0;
    int n = 0;
    std::size_t i = 0;
    while (n < 3) {
        std::size_t start = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        if (i == start)
            return std::nullopt;
        parts[n] = std::atoi(std::string(s.substr(start, i - start)).c_str());
        // Only the third part may carry a fraction, which strtod reads with its point: 10:20:30.25
        // adds 0.25 seconds.
        if (n == 2 && i < s.size() && s[i] == '.') {
            std::size_t fs = i;
            ++i;
            while (i < s.size() && isDigit(s[i]))
                ++i;
            seconds = std::strtod(std::string(s.substr(fs, i - fs)).c_str(), nullptr);
        }
        ++n;
        if (i < s.size() && s[i] == ':') {
            ++i;
            continue;
        }
        break;
    }
    // Every character must be consumed.
    if (i != s.size() || (n < 2 && pm < 0))
        return std::nullopt;
    int h = parts[0];
    if (pm >= 0) {
        if (h < 1 || h > 12)
            return std::nullopt;
        // 12 AM maps to hour 0, 12 PM stays 12, and 1 PM becomes 13.
        h = h % 12 + (pm ? 12 : 0);
    }
    if (parts[1] > 59 || parts[2] > 59)
        return std::nullopt;
    // 6:00 PM gives 18 * 3600 / 86400 = 0.75.
    return (h * 3600.0 + parts[1] * 60.0 + parts[2] + seconds) / 86400.0;
}

// Splits on slash, dash, space or comma into two or three parts; a missing year means the current
// one.
std::optional<double> dateText(std::string_view s)
{
    // m/d/yyyy, yyyy-m-d, yyyy/m/d, d-mmm-yyyy, d mmm yyyy, mmm d, yyyy
    bool letters = false;
    for (char c : s)
        letters = letters || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letters && s.find(',') != std::string_view::npos)
        return std::nullopt;  // "1,23" is a malformed number, not a date
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == '/' || c == '-' || c == ' ' || c == ',') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    // A part is a number only when it is one to four digits; otherwise -1, which every branch
    // below treats as absent.
    auto num = [](const std::string& p) -> int {
        if (p.empty() || p.size() > 4)
            return -1;
        for (char c : p)
            if (!isDigit(c))
                return -1;
        return std::atoi(p.c_str());
    };
    // The year of today's date by the system clock, used when the text gives none.
    const int currentYear = [] {
        const auto now = std::chrono::system_clock::now();
        const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(now)};
        return static_cast<int>(ymd.year());
    }();
    // A four-digit first part reads as year, month, day: 2024-3-5 is 5 March 2024.
    if (parts.size() == 3 && num(parts[0]) >= 0 && parts[0].size() == 4)
        return dateSerial(num(parts[0]), num(parts[1]), num(parts[2]));
    // Two leading numbers are month then day: 3/5/2024 is 5 March 2024, and 3/5 is 5 March of the
    // current year.
    if (num(parts[0]) >= 0 && num(parts[1]) >= 0) {
        const int y = parts.size() == 3 ? num(parts[2]) : currentYear;
        return y < 0 ? std::nullopt : dateSerial(y, num(parts[0]), num(parts[1]));
    }
    // Day then month name, as 5-Mar-2024 or 5 Mar.
    if (num(parts[0]) >= 0 && monthFromName(parts[1])) {
        const int y = parts.size() == 3 ? num(parts[2]) : currentYear;
        return y < 0 ? std::nullopt : dateSerial(y, monthFromName(parts[1]), num(parts[0]));
    }
    // Month name then day, as Mar 5, 2024, with the comma already split away.
    if (monthFromName(parts[0]) && num(parts[1]) >= 0) {
        const int y = parts.size() == 3 ? num(parts[2]) : currentYear;
        return y < 0 ? std::nullopt : dateSerial(y, monthFromName(parts[0]), num(parts[1]));
    }
    return std::nullopt;
}

}  // namespace

// An empty view for codes in neither table; fromVariant turns those into #VALUE!.
std::string_view errorText(ErrorValue e)
{
    for (const auto& n : errorNames)
        if (n.error == e)
            return n.text;
    for (const auto& n : savedErrorNames)
        if (n.error == e)
            return n.text;
    return {};
}

// Matches ignoring case.
std::optional<ErrorValue> errorFromText(std::string_view text)
{
    for (const auto& n : errorNames)
        if (automation::equalsNoCase(n.text, text))
            return n.error;
    return std::nullopt;
}

// Different variant alternatives are never equal; arrays and references compare through their own
// equality, every other kind through the variant's.
bool Value::operator==(const Value& o) const
{
    if (v_.index() != o.v_.index())
        return false;
    if (isArray())
        return array() == o.array();
    if (isReference())
        return reference() == o.reference();
    return v_ == o.v_;
}

// Strips, in order, surrounding parentheses, one sign, a dollar sign and a trailing percent: (5)
// is -5, -$5% is -0.05, and (-5) fails because parentheses and a minus together are rejected.
std::optional<double> textToNumber(std::string_view text, bool date1904)
{
    std::string_view s = trim(text);
    if (s.empty())
        return std::nullopt;
    bool negative = false;
    bool parens = false;
    if (s.front() == '(' && s.back() == ')') {
        parens = true;
        s = trim(s.substr(1, s.size() - 2));
    }
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s = trim(s.substr(1));
    }
    if (!s.empty() && s.front() == '$')
        s = trim(s.substr(1));
    bool percent = false;
    if (!s.empty() && s.back() == '%') {
        percent = true;
        s = trim(s.substr(0, s.size() - 1));
    }
    if (parens && negative)
        return std::nullopt;
    if (auto d = plainNumber(s)) {
        double v = *d;
        if (percent)
            v /= 100;
        return (negative || parens) ? -v : v;
    }
    // Signed, parenthesized or percent text that is not a plain number is rejected instead of read
    // as a date; the date path gets the original text.
    if (negative || parens || percent)
        return std::nullopt;
    return dateTimeFromText(text, date1904);
}

std::optional<double> dateTimeFromText(std::string_view text, bool date1904)
{
    // dates, times, and a date followed by a time
    const std::string_view s = trim(text);
    // A time alone is tried first, so 10:30 is a fraction of a day and not a date.
    if (auto t = timeFraction(s))
        return t;
    // Dates are read as 1900-system serials, then moved to the book's system.
    const auto inSystem = [date1904](std::optional<double> d) -> std::optional<double> {
        if (!d || !date1904)
            return d;
        // A 1900-system serial below the 1904 offset has no 1904-system equivalent.
        if (*d < numfmt::kDate1904Offset)
            return std::nullopt;
        return *d - numfmt::kDate1904Offset;
    };
    if (auto d = dateText(s))
        return inSystem(d);
    const auto space = s.find(' ');
    if (space != std::string_view::npos) {
        // the time part starts at the last blank-separated word holding a ':'
        const auto colon = s.find(':');
        if (colon != std::string_view::npos) {
            // Date and time together: "3/5/2024 10:30" splits at the last space before the first
            // colon.
            const auto cut = s.rfind(' ', colon);
            if (cut != std::string_view::npos) {
                auto d = dateText(trim(s.substr(0, cut)));
                auto t = timeFraction(s.substr(cut + 1));
                d = inSystem(d);
                if (d && t)
                    return *d + *t;
            }
        }
    }
    return std::nullopt;
}

// Empty reads as 0 and booleans as 1 or 0; text goes through textToNumber, and unreadable text or
// any other kind gives #VALUE!.
std::variant<double, ErrorValue> toNumber(const Value& v, bool date1904)
{
    switch (v.kind()) {
    case ValueKind::Empty: return 0.0;
    case ValueKind::Number: return v.number();
    case ValueKind::Boolean: return v.boolean() ? 1.0 : 0.0;
    case ValueKind::Error: return v.error();
    case ValueKind::Text:
        if (auto d = textToNumber(v.text(), date1904))
            return *d;
        return ErrorValue::Value;
    default: return ErrorValue::Value;
    }
}

// Up to 15 significant digits, in fixed form for exponents from -9 to 14 and in E form outside
// that range.
std::string numberText(double d)
{
    if (d == 0)
        return "0";
    if (!std::isfinite(d))
        return "#NUM!";
    char buf[64];
    const double a = std::fabs(d);
    // Whole numbers (most constants of a model) are their digits; bounded below the
    // two largest 15-digit ones, whose logarithm below rounds up to 15.
    if (a < 999999999999998.0 && d == std::trunc(d))
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(d)).ptr);
    // Exponent of the leading digit: 1234.5 gives 3, 0.05 gives -2.
    const int exponent = static_cast<int>(std::floor(std::log10(a)));
    if (exponent >= 15 || exponent < -9) {
        // Fifteen significant digits in E form, trimmed below.
        std::snprintf(buf, sizeof buf, "%.14E", d);
        std::string s(buf);
        // trim the mantissa's trailing zeros: "1.50000000000000E+020" -> "1.5E+20"
        const auto e = s.find('E');
        std::string mant = s.substr(0, e), exp = s.substr(e + 1);
        while (!mant.empty() && mant.back() == '0')
            mant.pop_back();
        if (!mant.empty() && mant.back() == '.')
            mant.pop_back();
        const char sign = exp[0];
        std::string digits = exp.substr(1);
        // Leading exponent zeros go while more than two digits remain, so E+020 becomes E+20 and
        // E+05 stays.
        while (digits.size() > 2 && digits[0] == '0')
            digits.erase(0, 1);
        return mant + "E" + sign + digits;
    }
    // As printf's "%.*f" gives it, without the cost of printf.
    const auto end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, std::max(0, 14 - exponent)).ptr;
    // 14 - exponent decimals leave 15 significant digits: 0.1+0.2 prints 0.300000000000000 and
    // trims to 0.3; exponent 14 gets no decimals.
    std::string s(buf, end);
    // Zeros are trimmed only after a point, so a whole result keeps its trailing zeros.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

// Booleans print in capitals and numbers through numberText; errors pass through for the caller to
// propagate.
std::variant<std::string, ErrorValue> toText(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Empty: return std::string();
    case ValueKind::Number: return numberText(v.number());
    case ValueKind::Boolean: return std::string(v.boolean() ? "TRUE" : "FALSE");
    case ValueKind::Error: return v.error();
    case ValueKind::Text: return v.text();
    default: return ErrorValue::Value;
    }
}

// Any nonzero number is true; text must be TRUE or FALSE in any case.
std::variant<bool, ErrorValue> toBoolean(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Empty: return false;
    case ValueKind::Number: return v.number() != 0;
    case ValueKind::Boolean: return v.boolean();
    case ValueKind::Error: return v.error();
    case ValueKind::Text:
        if (automation::equalsNoCase(v.text(), "TRUE"))
            return true;
        if (automation::equalsNoCase(v.text(), "FALSE"))
            return false;
        return ErrorValue::Value;
    default: return ErrorValue::Value;
    }
}

// Orders two scalars as -1, 0 or 1: numbers before text before booleans before every other kind,
// with an empty value read as the zero, empty text or FALSE of the other side's kind.
int compareScalars(const Value& a, const Value& b)
{
    auto rank = [](ValueKind k) {
        switch (k) {
        case ValueKind::Number: return 0;
        case ValueKind::Text: return 1;
        case ValueKind::Boolean: return 2;
        default: return 3;
        }
    };
    if (a.isEmpty() && b.isEmpty())
        return 0;
    if (a.isEmpty() || b.isEmpty()) {
        const Value& other = a.isEmpty() ? b : a;
        const int sign = a.isEmpty() ? 1 : -1;  // compare (zero of other's kind) vs other, flipped when a is the other
        int c = 0;
        switch (other.kind()) {
        // Empty against 5 gives c = -1, so with a empty the result is -1 and empty sorts first;
        // against -5 it sorts after.
        case ValueKind::Number: c = other.number() > 0 ? -1 : (other.number() < 0 ? 1 : 0); break;
        case ValueKind::Text: c = other.text().empty() ? 0 : -1; break;
        case ValueKind::Boolean: c = other.boolean() ? -1 : 0; break;
        default: c = 0;
        }
        return sign * c;
    }
    const int ra = rank(a.kind()), rb = rank(b.kind());
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (a.kind()) {
    case ValueKind::Number: {
        // Numbers that agree to 15 significant digits are equal (0.1+0.2 = 0.3).
        const double x = a.number(), y = b.number();
        // Relative tolerance of 1e-15 of the larger magnitude; the exact test also covers two
        // zeros and equal infinities.
        if (x == y || std::fabs(x - y) <= std::max(std::fabs(x), std::fabs(y)) * 1e-15)
            return 0;
        return x < y ? -1 : 1;
    }
    case ValueKind::Text: {
        // Ignores case, clamped to -1, 0 or 1.
        const int c = automation::compareNoCase(a.text(), b.text());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // FALSE sorts before TRUE.
    case ValueKind::Boolean: return static_cast<int>(a.boolean()) - static_cast<int>(b.boolean());
    // Errors and other kinds of one rank compare equal.
    default: return 0;
    }
}

// Arrays become a 1-based two-dimensional SafeArray converted cell by cell; references have no
// Variant form and give #REF!.
automation::Variant toVariant(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Empty: return automation::Variant();
    case ValueKind::Number: return automation::Variant(v.number());
    case ValueKind::Text: return automation::Variant(v.text());
    case ValueKind::Boolean: return automation::Variant(v.boolean());
    case ValueKind::Error: return automation::Variant::error(static_cast<int32_t>(v.error()));
    case ValueKind::Array: {
        const Array& a = v.array();
        automation::SafeArray sa(1, a.rows(), 1, a.columns());
        for (int32_t r = 0; r < a.rows(); ++r)
            for (int32_t c = 0; c < a.columns(); ++c)
                sa.at(r + 1, c + 1) = toVariant(a.at(r, c));
        return automation::Variant(std::move(sa));
    }
    case ValueKind::Reference: return automation::Variant::error(automation::xlerr::Ref);
    }
    return automation::Variant();
}

Value fromVariant(const automation::Variant& v)
{
    using automation::VarType;
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null: return Value();
    case VarType::String: return Value(v.string());
    case VarType::Boolean: return Value(v.boolean());
    case VarType::Error: {
        // Codes in either error table, saved ones included, are kept; any other code becomes
        // #VALUE!.
        const auto code = static_cast<ErrorValue>(v.errorCode());
        return errorText(code).empty() ? Value(ErrorValue::Value) : Value(code);
    }
    case VarType::Object: return Value(ErrorValue::Value);
    default: break;
    }
    // One dimension becomes a single row; two dimensions map rows and columns from their lower
    // bounds onto 0-based cells; more dimensions give #VALUE!.
    if (v.isArray()) {
        const auto& sa = v.array();
        if (sa.dims() == 1) {
            Array a(1, sa.count(1));
            for (int32_t i = 0; i < sa.count(1); ++i)
                a.at(0, i) = fromVariant(sa.at(sa.lbound(1) + i));
            return Value(std::move(a));
        }
        if (sa.dims() == 2) {
            Array a(sa.count(1), sa.count(2));
            for (int32_t r = 0; r < sa.count(1); ++r)
                for (int32_t c = 0; c < sa.count(2); ++c)
                    a.at(r, c) = fromVariant(sa.at(sa.lbound(1) + r, sa.lbound(2) + c));
            return Value(std::move(a));
        }
        return Value(ErrorValue::Value);
    }
    // Any numeric Variant left at this point becomes a double; everything else is #VALUE!.
    if (v.isNumber())
        return Value(v.toDouble());
    return Value(ErrorValue::Value);
}

// Writes the column's letters at out and returns their end, writing nothing for columns off the
// grid. The count is fixed first so the bijective base-26 digits can be filled from the right:
// column 27 gives n = 28 and B, then n = 1 and A, so AB.
char* putColumnLetters(char* out, int32_t column)
{
    if (column < 0 || column >= MaxColumns)
        return out;
    const int letters = column < 26 ? 1 : column < 26 + 26 * 26 ? 2 : 3;
    char* const end = out + letters;
    char* at = end;
    for (int32_t n = column + 1; n > 0; n = (n - 1) / 26)
        *--at = static_cast<char>('A' + (n - 1) % 26);
    return end;
}

std::string columnLetters(int32_t column)
{
    // Three is the most letters putColumnLetters counts.
    char letters[3];
    return std::string(letters, putColumnLetters(letters, column));
}

// EvalContext's defaults live here: they need no other part of the library.
}  // namespace xl::formula

#include "formula/eval_context.h"

namespace xl::formula {

double EvalContext::now()
{
    // Local time, as the program's NOW shows it.
    using namespace std::chrono;
    const auto t = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Adding the local UTC offset turns system time into local wall time before it becomes days
    // since 1970; adding 25569 puts those days on the same serial scale dateSerial uses.
    const double unixDays = (duration<double>(t.time_since_epoch()).count() + static_cast<double>(local.tm_gmtoff)) / 86400.0;
    return unixDays + 25569.0;
}

double EvalContext::random()
{
    // One engine per thread, seeded once from random_device on first use; values fall in [0, 1).
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

}  // namespace xl::formula
