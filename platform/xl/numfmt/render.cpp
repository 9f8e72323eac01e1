/*
 * Turns a compiled number format and a value into cell text. renderNumber rejects values that are
 * not finite, takes a fast path for a plain General code, and otherwise lets choose pick the
 * section and whether the minus shows. It then hands off by section kind to the number, date or
 * General renderer; renderText lays out the text section. Every numeric path starts from Digits,
 * the value cut to at most 15 significant digits by toDigits, which roundKeep and roundDecimals
 * round and integerPart and decimalPart slice. Renderers append to the caller's string and report
 * in a RenderResult whether the value could show and where a fill repeats.
 */
#include "numfmt/render.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace xl::numfmt {
namespace {

// Indexed by month - 1; mmm takes the first three letters and mmmmm the first letter.
constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                      "July",    "August",   "September", "October", "November", "December"};
// Indexed by weekday() - 1, so a weekday of 1 maps to Sunday.
constexpr std::array<std::string_view, 7> kDays = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// A positive number as at most 15 significant decimal digits: d1.d2d3... x 10^exp.
// The program shows no more than 15 digits, and rounds halves away from zero on
// these digits (so 1.005 shows as 1.01 with two decimals, though the double is below it).
struct Digits {
    // ASCII digits with no point. to_chars can write up to 17, and toDigits cuts them to 15.
    char d[24];
    int count = 0;  // 0 means the value is zero
    // The power of ten of d[0]; for example 1234.5 is digits "12345" with exp 3.
    int exp = 0;
};

// Reads the mantissa digits and exponent of to_chars' scientific output.
void readScientific(const char* buf, const char* end, Digits& r) {
    // Copies every mantissa character except '.', then parses the signed exponent after 'e'.
    // "1.005e+00" gives digits "1005", count 4 and exp 0.
    r.count = 0;
    const char* p = buf;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') r.d[r.count++] = *p;
    int exp = 0;
    bool negative = false;
    if (p < end) ++p;  // 'e'
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    for (; p < end; ++p) exp = exp * 10 + (*p - '0');
    r.exp = negative ? -exp : exp;
}

Digits toDigits(double a) {
    Digits r;
    // Zero, negative numbers, NaN and infinity all give count 0.
    if (!(a > 0) || !std::isfinite(a)) return r;
    char buf[40];
    // The shortest form that reads back as `a` is cheap. With up to 15 digits it is
    // the 15-digit rounding itself; with 16 or 17 it rounds correctly to 15, except
    // when it ends exactly on a half at the 16th digit, where the binary value decides.
    // Subnormal numbers have too few bits for this and take the exact path.
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    readScientific(buf, res.ptr, r);
    // Sixteen digits ending in 5 lie on a half, so to_chars is called again with 14 decimals,
    // which rounds from the exact binary value.
    if ((r.count == 16 && r.d[15] == '5') || a < std::numeric_limits<double>::min()) {
        res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
        readScientific(buf, res.ptr, r);
    } else if (r.count > 15) {
        const int exp = r.exp;
        const bool up = r.d[15] >= '5';
        r.count = 15;
        if (up) {
            int i = 14;
            while (i >= 0 && r.d[i] == '9') r.d[i--] = '0';
            if (i < 0) {
                r.d[0] = '1';
                r.count = 1;
                r.exp = exp + 1;
            } else {
                ++r.d[i];
            }
        }
    }
    while (r.count > 1 && r.d[r.count - 1] == '0') --r.count;
    return r;
}

// Keeps `keep` significant digits, rounding half up.
void roundKeep(Digits& x, int keep) {
    // Nothing to do if the value is zero or keep covers every digit. A negative keep means the
    // value lies below the first place kept, so it becomes zero.
    if (x.count == 0 || keep >= x.count) return;
    if (keep < 0) {
        x.count = 0;
        return;
    }
    // Rounding at keep 0 can still round up. 0.5 with no decimals has exp -1 and keep 0; d[0] is
    // '5', so the result is "1" with exp 0.
    const bool up = x.d[keep] >= '5';
    x.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && x.d[i] == '9') --i;
        if (i < 0) {
            x.d[0] = '1';
            x.count = 1;
            ++x.exp;
            return;
        }
        ++x.d[i];
        // Cutting count to i + 1 drops the nines that carried into zeros.
        x.count = i + 1;
    }
    while (x.count > 0 && x.d[x.count - 1] == '0') --x.count;
}

// Rounds to `decimals` places after the point.
void roundDecimals(Digits& x, int decimals) { roundKeep(x, x.exp + 1 + decimals); }

// Integer digits without leading zeros ("" for zero).
void integerPart(const Digits& x, std::string& out) {
    out.clear();
    if (x.count == 0 || x.exp < 0) return;
    // Places past the known digits are zeros: digits "12" with exp 3 give "1200".
    for (int i = 0; i <= x.exp; ++i) out += i < x.count ? x.d[i] : '0';
}

// Exactly `decimals` digits after the point.
void decimalPart(const Digits& x, int decimals, std::string& out) {
    out.clear();
    for (int j = 0; j < decimals; ++j) {
        // Decimal j is digit exp + 1 + j, and a negative index is a leading zero. For 0.05 (exp
        // -2), decimal 0 is '0' and decimal 1 is '5'.
        const int pos = x.exp + 1 + j;
        out += x.count > 0 && pos >= 0 && pos < x.count ? x.d[pos] : '0';
    }
}

void appendInt(std::string& out, int64_t v, int width = 0) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    // Zero-pads to width; 5 with width 2 gives "05".
    for (int n = static_cast<int>(res.ptr - buf); n < width; ++n) out += '0';
    out.append(buf, res.ptr);
}

// Repeated multiplication; any n of zero or less gives 1.
int64_t pow10(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The section a number takes, and whether it shows the minus sign.
struct Choice {
    const Section* section = nullptr;
    // Whether the renderer writes '-' before the section's own text.
    bool minus = false;
};

bool onlyNegatives(const Condition& c) {
    using Op = Condition::Op;
    // True for [<0], or a [<]/[<=] bound below zero: conditions that only negatives can meet. A
    // second section chosen by such a condition shows no minus.
    return (c.op == Op::Lt && c.value <= 0) || (c.op == Op::Le && c.value < 0);
}

const Section& generalSection() {
    // Built once on first use; language rules make this static initialisation happen once even
    // with several threads.
    static const Section s = [] {
        Section g;
        g.kind = SectionKind::General;
        Token t;
        t.type = TokenType::General;
        g.tokens.push_back(t);
        return g;
    }();
    return s;
}

std::optional<Choice> choose(const NumberFormat::Compiled& f, double v) {
    const int k = f.numericSections;
    // With no numeric sections, numbers render as General with their sign.
    if (k == 0) return Choice{&generalSection(), v < 0};
    const Section& s1 = f.sections[0];
    const bool explicit1 = s1.condition.op != Condition::Op::None;
    const bool explicit2 = k >= 2 && f.sections[1].condition.op != Condition::Op::None;
    if (!explicit1 && !explicit2) {
        // Implicit conditions: >=0 / <0 with two sections; >0 / <0 / =0 with three.
        if (k == 1 || (k == 2 && v >= 0) || (k == 3 && v > 0)) return Choice{&s1, v < 0};
        if (v < 0) return Choice{&f.sections[1], false};
        return Choice{&f.sections[2], false};
    }
    // A section without a bracket condition takes the implicit test for its position.
    const bool match1 = explicit1 ? s1.condition.test(v) : (k == 3 ? v > 0 : v >= 0);
    if (match1) return Choice{&s1, v < 0};
    // A single conditional section the value misses has nothing to fall back on; the caller turns
    // the nullopt into a failed render.
    if (k == 1) return std::nullopt;
    const Section& s2 = f.sections[1];
    if (explicit2) {
        if (s2.condition.test(v)) return Choice{&s2, v < 0 && !onlyNegatives(s2.condition)};
    } else if (k == 2) {
        return Choice{&s2, v < 0};
    } else if (v < 0) {
        return Choice{&s2, false};
    }
    // The third section takes whatever is left and keeps the sign.
    // "[<-10]\"big\";[>10]\"big\";0.0" with -2 gives "-2.0".
    if (k == 3) return Choice{&f.sections[2], v < 0};
    return std::nullopt;
}

// Integer placeholders take their digit from the right; the leftmost one takes all
// the digits that have no placeholder of their own.
void emitIntegerPlaceholder(std::string& out, const std::string& digits, int placeholders, int index, char ph,
                            bool grouping) {
    // p counts placeholder positions from the right, so digit p is digits[len - 1 - p].
    const int len = static_cast<int>(digits.size());
    auto emit = [&](int p, char pch) {
        bool shown = false;
        if (p < len) {
            out += digits[static_cast<std::size_t>(len - 1 - p)];
            shown = true;
        } else if (pch == '0') {
            out += '0';
            shown = true;
        } else if (pch == '?') {
            out += ' ';
        }
        // A comma follows only a digit or '0' that was written, so an empty '#' leaves no stray
        // comma.
        if (grouping && shown && p > 0 && p % 3 == 0) out += ',';
    };
    if (index == 0) {
        // The leftmost placeholder also writes the digits that have no placeholder. "#,##0" with
        // 1234567 (7 digits, 4 placeholders) writes "1,23" here, then "4," for itself, and the
        // other three placeholders write 5, 6 and 7.
        for (int p = std::max(len, placeholders) - 1; p > placeholders - 1; --p) emit(p, '0');
        emit(placeholders - 1, ph);
    } else {
        emit(placeholders - 1 - index, ph);
    }
}

// Digits with no integer placeholders at all (".00" showing 1.5 as "1.50").
// Tokens every kind of section lays out alike: literal text, and the point the fill
// character repeats at. False for any other token.
bool emitLayout(const Token& t, std::string& out, RenderResult& res) {
    // A fill only records where it falls in out and its text; it is not expanded here.
    if (t.type == TokenType::Literal) {
        out += t.text;
        return true;
    }
    if (t.type == TokenType::Fill) {
        res.fillAt = out.size();
        res.fill = t.text;
        return true;
    }
    return false;
}

// Used at the point when a code has no integer placeholders, so ".00" shows 1.5 as "1.50".
void emitBareInteger(std::string& out, const std::string& digits, bool grouping) {
    const int len = static_cast<int>(digits.size());
    for (int p = len - 1; p >= 0; --p) {
        out += digits[static_cast<std::size_t>(len - 1 - p)];
        if (grouping && p > 0 && p % 3 == 0) out += ',';
    }
}

// The fraction nearest to f with a denominator up to maxDen. The whole part is set
// aside first, so the search works on [0, 1) and its terms stay small; false when the
// numerator would not fit.
bool bestFraction(double f, int64_t maxDen, int64_t& num, int64_t& den) {
    num = 0;
    den = 1;
    // Zero, negative or NaN input gives 0/1.
    if (!(f > 0)) return true;
    // Keeps the whole part inside int64_t once it is converted back.
    if (!(f < 9e18)) return false;
    const double whole = std::floor(f);
    f -= whole;
    // Up to three denominator digits: try each denominator with its nearest numerator. Only a gain
    // above 1e-15 replaces the best, so ties keep the smaller denominator. For 0.5 with 9, d = 2
    // gives an exact 1/2 and the search stops.
    if (maxDen <= 999) {
        double best = 2;
        for (int64_t d = 1; d <= maxDen; ++d) {
            const double n = std::round(f * static_cast<double>(d));
            const double err = std::fabs(f - n / static_cast<double>(d));
            if (err < best - 1e-15) {
                best = err;
                num = static_cast<int64_t>(n);
                den = d;
                if (err == 0) break;
            }
        }
    } else {
        // Continued fraction convergents, with the best semiconvergent at the limit.
        int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
        double x = f;
        for (int iter = 0; iter < 64; ++iter) {
            const double a = std::floor(x);
            if (k1 > 0 && a > static_cast<double>((maxDen - k0) / k1)) {
                const int64_t t = (maxDen - k0) / k1;
                const int64_t hs = t * h1 + h0, ks = t * k1 + k0;
                if (std::fabs(f - static_cast<double>(hs) / static_cast<double>(ks)) <
                    std::fabs(f - static_cast<double>(h1) / static_cast<double>(k1))) {
                    h1 = hs;
                    k1 = ks;
                }
                break;
            }
            const int64_t ai = static_cast<int64_t>(a);
            const int64_t k2 = ai * k1 + k0, h2 = ai * h1 + h0;
            h0 = h1, h1 = h2, k0 = k1, k1 = k2;
            const double rest = x - a;
            // The remainder is near zero, so the last convergent already equals f.
            if (rest < 1e-12) break;
            x = 1 / rest;
        }
        num = h1;
        den = k1;
    }
    // Adding whole * den must not overflow int64_t; otherwise the fraction is reported as
    // unwritable.
    if (whole > static_cast<double>((std::numeric_limits<int64_t>::max() - num) / den)) return false;
    num += static_cast<int64_t>(whole) * den;
    return true;
}

RenderResult renderNumberSection(const Section& s, double a, std::string& out) {
    RenderResult res;
    // Each '%' multiplies by 100 and each scaling comma divides by 1000, before any rounding.
    for (int i = 0; i < s.percent; ++i) a *= 100;
    for (int i = 0; i < s.scale; ++i) a /= 1000;

    std::string intDigits, decDigits, expDigits;
    int exponent = 0;
    int64_t num = 0, den = 1;
    bool blankFraction = false;

    // Without integer placeholders the whole value goes into the fraction, so "?/?" shows 1.5 as
    // 3/2.
    if (s.fraction) {
        const bool hasInteger = s.integerDigits > 0;
        double ip = 0, f = a;
        if (hasInteger) {
            ip = std::floor(a);
            f = a - ip;
        }
        if (s.fixedDenominator > 0) {
            den = s.fixedDenominator;
            // With a fixed denominator the numerator is simply rounded: 0.3 in eighths is
            // llround(2.4) = 2, giving "2/8".
            if (!(std::fabs(f * static_cast<double>(den)) < 9e18)) {
                res.ok = false;  // the numerator cannot be written
                return res;
            }
            num = std::llround(f * static_cast<double>(den));
        } else {
            const int digits = std::clamp(s.denominatorDigits, 1, 9);
            if (!bestFraction(f, pow10(digits) - 1, num, den)) {
                res.ok = false;
                return res;
            }
        }
        // A fraction that rounds to a whole adds one to the integer part and blanks the fraction.
        if (hasInteger && num >= den) {
            ip += 1;
            num = 0;
        }
        if (hasInteger && num == 0) blankFraction = true;
        integerPart(toDigits(ip), intDigits);
        // A whole zero still shows its digit.
        if (intDigits.empty() && blankFraction) intDigits = "0";
    } else if (s.exponent) {
        const int n = s.integerDigits;
        // Engineering form needs '#' in the integer part and more than one integer placeholder;
        // the exponent is then a multiple of n.
        const bool engineering = s.integerHasHash && n > 1;
        auto pick = [&](int e) {
            // With no integer placeholders every digit falls after the point, so the exponent is e
            // + 1.
            if (n == 0) return e + 1;
            // Rounds down for negative exponents as well. With n = 3, e = -1 becomes -3, so
            // 0.001234 (e = -3) shows as 1.2E-3.
            if (engineering) return (e >= 0 ? e / n : -((-e + n - 1) / n)) * n;
            return e - (n - 1);
        };
        Digits d = toDigits(a);
        if (d.count > 0) {
            const int e = d.exp;
            exponent = pick(e);
            d.exp = e - exponent;
            roundDecimals(d, s.decimalDigits);
            // Rounding reached a new power of ten, so the exponent is picked again. 999960 under
            // "##0.0E+0" rounds to 1000.0 at exponent 3, then becomes 1.0 at exponent 6.
            if (d.count > 0 && d.exp + exponent != e) {
                const int e2 = d.exp + exponent;
                exponent = pick(e2);
                d.exp = e2 - exponent;
            }
        }
        integerPart(d, intDigits);
        decimalPart(d, s.decimalDigits, decDigits);
        expDigits.clear();
        // The exponent's digits only, zero-padded to the code's exponent zeros; the Exponent token
        // writes the sign.
        appendInt(expDigits, exponent < 0 ? -exponent : exponent, s.exponentZeros);
    } else {
        Digits d = toDigits(a);
        roundDecimals(d, s.decimalDigits);
        integerPart(d, intDigits);
        decimalPart(d, s.decimalDigits, decDigits);
    }

    // Last decimal that is not a trailing zero ('#' drops those, '?' blanks them).
    int lastSignificant = static_cast<int>(decDigits.size()) - 1;
    while (lastSignificant >= 0 && decDigits[static_cast<std::size_t>(lastSignificant)] == '0') --lastSignificant;

    // Each index counts the placeholders of its kind seen so far, which tells a placeholder which
    // digit it stands for.
    int intIndex = 0, decIndex = 0, numIndex = 0, denIndex = 0;
    bool expDone = false;
    for (const Token& t : s.tokens) {
        if (emitLayout(t, out, res)) continue;
        switch (t.type) {
        case TokenType::Percent:
            out += '%';
            break;
        case TokenType::Point:
            if (s.integerDigits == 0) emitBareInteger(out, intDigits, s.grouping);
            out += '.';
            break;
        case TokenType::Exponent:
            // text[0] keeps the code's E or e. An "E-" code shows only negative signs, so
            // "0.00E-00" shows 12345 as 1.23E04.
            out += t.text[0];
            if (exponent < 0) out += '-';
            else if (t.text[1] == '+') out += '+';
            break;
        case TokenType::Slash:
            // A blank fraction writes a space in place of the slash so columns stay aligned.
            out += blankFraction ? ' ' : '/';
            break;
        case TokenType::FixedDenominator:
            if (blankFraction) out.append(t.text.size(), ' ');
            else appendInt(out, den);
            break;
        case TokenType::Digit:
            switch (t.part) {
            case DigitPart::Integer:
            case DigitPart::FractionInteger:
                emitIntegerPlaceholder(out, intDigits, s.integerDigits, intIndex++, t.ch, s.grouping);
                break;
            case DigitPart::Decimal: {
                const int j = decIndex++;
                if (j <= lastSignificant) out += decDigits[static_cast<std::size_t>(j)];
                else if (t.ch == '0') out += '0';
                else if (t.ch == '?') out += ' ';
                break;
            }
            case DigitPart::Exponent:
                if (!expDone) {
                    out += expDigits;
                    expDone = true;
                }
                break;
            case DigitPart::Numerator:
                // The whole numerator is written at its first placeholder, padded on the left by
                // the placeholders it does not fill.
                if (numIndex++ == 0) {
                    if (blankFraction) {
                        out.append(static_cast<std::size_t>(s.numeratorDigits), ' ');
                    } else {
                        std::string text;
                        appendInt(text, num);
                        // Pad by the placeholders that have no digit: '?' a space, '0' a zero.
                        const int pad = s.numeratorDigits - static_cast<int>(text.size());
                        for (int p = 0; p < pad; ++p) {
                            const char ph = s.numeratorPattern[static_cast<std::size_t>(p)];
                            if (ph == '0') out += '0';
                            else if (ph == '?') out += ' ';
                        }
                        out += text;
                    }
                }
                break;
            case DigitPart::Denominator:
                if (denIndex++ == 0) {
                    if (blankFraction) {
                        out.append(static_cast<std::size_t>(s.denominatorDigits), ' ');
                    } else {
                        std::string text;
                        appendInt(text, den);
                        out += text;
                        for (int p = static_cast<int>(text.size()); p < s.denominatorDigits; ++p)
                            if (s.denominatorPattern[static_cast<std::size_t>(p)] == '?') out += ' ';
                    }
                }
                break;
            }
            break;
        default:
            break;
        }
    }
    return res;
}

RenderResult renderDateSection(const Section& s, double v, DateSystem system, std::string& out) {
    RenderResult res;
    // Negative serials and anything past the last displayable day fail; the tests show 2958465.5
    // and 2958466 fall on either side of that limit.
    if (!(v >= 0) || v >= maxSerial(system) + 1) {
        res.ok = false;
        return res;
    }
    const int decimals = s.secondDecimals;
    const int64_t unit = pow10(decimals);
    const int64_t perDay = 86400 * unit;
    // A single rounding to the smallest unit shown lets carries reach every field. 1.999999 at
    // whole seconds becomes exactly 2 days, shown as 1/2/1900 0:00:00. Minutes and hours come from
    // the truncated seconds, so seconds never round into minutes.
    const int64_t total = std::llround(v * static_cast<double>(perDay));
    const int64_t days = total / perDay;
    const int64_t totalSeconds = total / unit;
    const int64_t fraction = total % unit;
    // The clock hour uses the second within the day; the elapsed tokens use totalSeconds across
    // every day.
    const int64_t secondOfDay = totalSeconds % 86400;
    const int hour = static_cast<int>(secondOfDay / 3600);
    const int minute = static_cast<int>(totalSeconds / 60 % 60);
    const int second = static_cast<int>(totalSeconds % 60);

    DateTime dt;
    if (s.hasDate) {
        // The calendar date comes from the whole days that are left after rounding.
        const auto parts = serialToDateTime(static_cast<double>(days), system);
        if (!parts) {
            res.ok = false;
            return res;
        }
        dt = *parts;
    }

    for (const Token& t : s.tokens) {
        if (emitLayout(t, out, res)) continue;
        switch (t.type) {
        case TokenType::Year:
            if (t.count <= 2) appendInt(out, dt.year % 100, 2);
            else appendInt(out, dt.year, 4);
            break;
        case TokenType::Month:
            if (t.count <= 2) appendInt(out, dt.month, t.count);
            else if (t.count == 3) out += kMonths[static_cast<std::size_t>(dt.month - 1)].substr(0, 3);
            else if (t.count == 5) out += kMonths[static_cast<std::size_t>(dt.month - 1)][0];
            else out += kMonths[static_cast<std::size_t>(dt.month - 1)];
            break;
        case TokenType::Day:
            if (t.count <= 2) {
                appendInt(out, dt.day, t.count);
            } else {
                const std::string_view name = kDays[static_cast<std::size_t>(weekday(static_cast<double>(days), system) - 1)];
                out += t.count == 3 ? name.substr(0, 3) : name;
            }
            break;
        case TokenType::Hour: {
            int h = hour;
            if (s.twelveHour) {
                h %= 12;
                // On the 12-hour clock, hours 0 and 12 both show as 12.
                if (h == 0) h = 12;
            }
            appendInt(out, h, t.count >= 2 ? 2 : 1);
            break;
        }
        case TokenType::Minute:
            appendInt(out, minute, t.count >= 2 ? 2 : 1);
            break;
        case TokenType::Second:
            appendInt(out, second, t.count >= 2 ? 2 : 1);
            break;
        case TokenType::ElapsedHour:
            appendInt(out, totalSeconds / 3600, t.count);
            break;
        case TokenType::ElapsedMinute:
            appendInt(out, totalSeconds / 60, t.count);
            break;
        case TokenType::ElapsedSecond:
            appendInt(out, totalSeconds, t.count);
            break;
        case TokenType::SecondFraction:
            out += '.';
            // fraction holds `decimals` digits. Dividing by 10^(decimals - count) keeps the
            // leading count of them; with two decimals and a count of 1, 23 gives ".2".
            appendInt(out, fraction / pow10(decimals - t.count), t.count);
            break;
        case TokenType::AmPm: {
            const std::size_t half = t.text.size() / 2;
            // The first half of t.text is the morning form and the second half the afternoon form.
            out += hour < 12 ? std::string_view(t.text).substr(0, half) : std::string_view(t.text).substr(half);
            break;
        }
        default:
            break;
        }
    }
    return res;
}

RenderResult renderGeneralSection(const Section& s, double a, int generalChars, std::string& out) {
    RenderResult res;
    res.general = true;
    for (const Token& t : s.tokens) {
        if (emitLayout(t, out, res)) continue;
        // Literal text around General still shows, so "\"Total \"General" gives "Total 2.5" after
        // the caller's minus.
        if (t.type == TokenType::General && !appendGeneral(out, a, generalChars)) res.ok = false;
    }
    return res;
}

RenderResult failed() {
    RenderResult r;
    r.ok = false;
    return r;
}

}  // namespace

bool appendGeneral(std::string& out, double a, int maxChars) {
    // The sign is dropped here; callers write '-' themselves.
    if (a < 0) a = -a;
    if (!std::isfinite(a)) return false;
    if (a == 0) {
        if (maxChars < 1) return false;
        out += '0';
        return true;
    }
    // A whole number whose digits fit is its digits: nothing to round. Below 1E+15 the
    // conversion is exact for whole numbers and cuts off the fraction of any other.
    if (const auto whole = a < 1e15 ? static_cast<uint64_t>(a) : 0; static_cast<double>(whole) == a) {
        char buf[24];
        const char* end = std::to_chars(buf, buf + sizeof buf, whole).ptr;
        if (end - buf <= maxChars) {
            out.append(buf, static_cast<std::size_t>(end - buf));
            return true;
        }
    }
    const Digits d = toDigits(a);
    // Plain decimals while the integer part fits and the number is not tiny.
    // From 1E-05 down the program switches to scientific form even in a wide column.
    if (d.exp >= -4) {
        const int intLen = d.exp >= 0 ? d.exp + 1 : 1;
        if (intLen <= maxChars) {
            Digits r = d;
            // The decimals left after the integer part and the point: for one third with 11
            // characters, 11 - 1 - 1 = 9.
            roundDecimals(r, std::max(0, maxChars - intLen - 1));
            const int newLen = r.exp >= 0 ? r.exp + 1 : 1;
            // Rounding can lengthen the integer part. 99999999999.5 has room for no decimals,
            // rounds to twelve digits, and moves on to scientific form.
            if (r.count > 0 && newLen <= maxChars) {
                if (r.exp < 0) {
                    out += "0.";
                    out.append(static_cast<std::size_t>(-r.exp - 1), '0');
                    out.append(r.d, static_cast<std::size_t>(r.count));
                } else if (r.count <= r.exp + 1) {
                    out.append(r.d, static_cast<std::size_t>(r.count));
                    out.append(static_cast<std::size_t>(r.exp + 1 - r.count), '0');
                } else {
                    out.append(r.d, static_cast<std::size_t>(r.exp + 1));
                    out += '.';
                    out.append(r.d + r.exp + 1, static_cast<std::size_t>(r.count - r.exp - 1));
                }
                return true;
            }
        }
    }
    // Scientific: d.dddE+XX within the budget.
    int e = d.exp;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // 'E', the sign, and two or three exponent digits. With 11 characters and e = 11 the
        // mantissa gets 7, so it keeps 6 digits: 1.23457E+11.
        const int expLen = (std::abs(e) >= 100 ? 3 : 2) + 2;
        const int mantissa = maxChars - expLen;
        if (mantissa < 1) return false;
        Digits r = d;
        roundKeep(r, 1 + (mantissa >= 3 ? mantissa - 2 : 0));
        // Rounding moved the exponent across 100 (9.99E+99 to 1E+100, say), which changes the
        // exponent width, so the budget is worked out again.
        if (r.exp != e && (std::abs(r.exp) >= 100) != (std::abs(e) >= 100)) {
            e = r.exp;
            continue;
        }
        out += r.d[0];
        if (r.count > 1) {
            out += '.';
            out.append(r.d + 1, static_cast<std::size_t>(r.count - 1));
        }
        out += 'E';
        out += r.exp < 0 ? '-' : '+';
        // The exponent has at least two digits, as in 1.5E-07.
        appendInt(out, std::abs(r.exp), 2);
        return true;
    }
    return false;
}

RenderResult renderNumber(const NumberFormat::Compiled& f, double value, const FormatOptions& options, int generalChars,
                          std::string& out) {
    // NaN and infinity cannot show under any section.
    if (!std::isfinite(value)) return failed();
    // General alone, as most cells have it: no section to choose, no tokens to lay out.
    if (f.plainGeneral) {
        RenderResult res;
        res.general = true;
        if (value < 0) out += '-';
        res.ok = appendGeneral(out, std::fabs(value), generalChars);
        return res;
    }
    const auto choice = choose(f, value);
    // No section matches, for example 5 under "[>100]0".
    if (!choice) return failed();
    const Section& s = *choice->section;
    const double a = std::fabs(value);
    switch (s.kind) {
    case SectionKind::Empty:
        return {};
    case SectionKind::Date: {
        // Under the 1900 system a negative date or time cannot show (unless a negative
        // section takes it, without its sign); the 1904 system shows it with a minus sign.
        if (choice->minus && options.dateSystem == DateSystem::Date1904) {
            out += '-';
            return renderDateSection(s, a, options.dateSystem, out);
        }
        return renderDateSection(s, choice->minus ? value : a, options.dateSystem, out);
    }
    case SectionKind::General:
    case SectionKind::Text: {
        if (choice->minus) out += '-';
        // A text section that ends up with a number shows it as plain General, so "\"x\"@" shows
        // -1.5 as "-1.5".
        const Section& g = s.kind == SectionKind::Text ? generalSection() : s;
        return renderGeneralSection(g, a, generalChars, out);
    }
    case SectionKind::Number:
        if (choice->minus) out += '-';
        return renderNumberSection(s, a, out);
    }
    return {};
}

RenderResult renderText(const NumberFormat::Compiled& f, std::string_view text, std::string& out) {
    RenderResult res;
    // With no text section the text shows unchanged.
    if (f.textSection < 0) {
        out += text;
        return res;
    }
    for (const Token& t : f.sections[static_cast<std::size_t>(f.textSection)].tokens) {
        if (emitLayout(t, out, res)) continue;
        // Every '@' inserts the text; literals and the fill lay out around it.
        if (t.type == TokenType::At) out += text;
    }
    return res;
}

}  // namespace xl::numfmt
