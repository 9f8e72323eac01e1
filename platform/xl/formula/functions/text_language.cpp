// Text: the functions of particular languages. ASC and DBCS change characters between
// their full-width (double-byte) and half-width forms as the Japanese code page pairs
// them: Latin letters, digits and signs (the backslash's full form is the yen sign,
// quotes and the grave accent become typographic ones), the space, and katakana, whose
// voiced sounds are one full-width character but a half-width letter and a mark. PHONETIC gives the phonetic reading kept with a cell's
// text. BAHTTEXT writes an amount in Thai words of baht and satang.

#include "formula/function_registry.h"
#include "formula/functions/function_support.h"
#include "formula/functions/utf8.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace xl::formula {
namespace {

using namespace xl::functions;

// The full-width forms of the half-width katakana and signs U+FF61..U+FF9F.
constexpr char32_t kHalfKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};
constexpr char32_t kHalfKanaFirst = 0xFF61, kVoicedMark = 0xFF9E, kSemiVoicedMark = 0xFF9F;
// Signs whose full-width forms lie outside the block that mirrors ASCII: \ ' " `.
constexpr std::pair<char32_t, char32_t> kWideSigns[] = {{0x5C, 0xFFE5}, {0x27, 0x2019}, {0x22, 0x201D}, {0x60, 0x2018}};

// Katakana that take the voiced mark (the voiced letter is the next code point) and
// those that also take the semi-voiced one (two on). ウ voiced is ヴ, apart.
bool takesSemiVoicedMark(char32_t k) { return k >= 0x30CF && k <= 0x30DB && (k - 0x30CF) % 3 == 0; }
bool takesVoicedMark(char32_t k)
{
    return (k >= 0x30AB && k <= 0x30C2 && (k - 0x30AB) % 2 == 0) || k == 0x30C4 || k == 0x30C6 || k == 0x30C8 ||
           takesSemiVoicedMark(k);
}

char32_t halfKanaOf(char32_t full)
{
    for (std::size_t i = 0; i < std::size(kHalfKana); ++i)
        if (kHalfKana[i] == full)
            return kHalfKanaFirst + static_cast<char32_t>(i);
    return 0;
}

std::string toHalfWidth(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const char32_t c = nextCodePoint(s, i);
        if (c == 0x3000) {
            out += ' ';
        } else if (c >= 0xFF01 && c <= 0xFF5E) {
            appendUtf8(out, c - 0xFEE0);
        } else if (const auto* sign = std::find_if(std::begin(kWideSigns), std::end(kWideSigns),
                                                   [&](const auto& p) { return p.second == c; });
                   sign != std::end(kWideSigns)) {
            appendUtf8(out, sign->first);
        } else if (const char32_t h = halfKanaOf(c)) {
            appendUtf8(out, h);
        } else if (c == 0x30F4 || (c > 0x30A0 && takesVoicedMark(c - 1))) {  // ヴ, ガ, バ...
            appendUtf8(out, halfKanaOf(c == 0x30F4 ? 0x30A6 : c - 1));
            appendUtf8(out, kVoicedMark);
        } else if (c > 0x30A1 && takesSemiVoicedMark(c - 2)) {  // パ...
            appendUtf8(out, halfKanaOf(c - 2));
            appendUtf8(out, kSemiVoicedMark);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

std::string toFullWidth(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = nextCodePoint(s, i);
        const auto* sign = std::find_if(std::begin(kWideSigns), std::end(kWideSigns),
                                        [&](const auto& p) { return p.first == c; });
        if (c == ' ') {
            c = 0x3000;
        } else if (sign != std::end(kWideSigns)) {
            c = sign->second;
        } else if (c >= 0x21 && c <= 0x7E) {
            c += 0xFEE0;
        } else if (c >= kHalfKanaFirst && c <= kSemiVoicedMark) {
            c = kHalfKana[c - kHalfKanaFirst];
            // A mark after a letter that takes it makes one voiced letter.
            std::size_t next = i;
            const char32_t mark = i < s.size() ? nextCodePoint(s, next) : 0;
            if (mark == kVoicedMark && (c == 0x30A6 || takesVoicedMark(c))) {
                c = c == 0x30A6 ? 0x30F4 : c + 1;
                i = next;
            } else if (mark == kSemiVoicedMark && takesSemiVoicedMark(c)) {
                c += 2;
                i = next;
            }
        }
        appendUtf8(out, c);
    }
    return out;
}

template <std::string (*Convert)(std::string_view)>
Value fnWidth(CallContext& call)
{
    std::string s;
    ErrorValue e{};
    if (!take(call.text(0), s, e))
        return e;
    return Convert(s);
}

// PHONETIC(reference): the reading kept with the text of the reference's top-left
// cell, or the text itself without one; "" for a cell holding no text. Text written
// directly is its own reading.
Value fnPhonetic(CallContext& call)
{
    const Value& a = call.arg(0);
    if (!a.isReference()) {
        const Value v = call.scalar(a);
        return v.isError() || v.isText() ? v : Value(std::string());
    }
    const auto& ref = a.reference();
    if (ref.unresolved() || ref.size() == 0)
        return ErrorValue::Ref;
    if (ref.size() > 1)
        return ErrorValue::NA;
    const Area& area = ref.front();
    const CellAddress cell{area.book, area.firstSheet, area.firstRow, area.firstColumn};
    const Value v = call.cellValue(cell);
    if (v.isError())
        return v;
    if (!v.isText())
        return std::string();
    if (auto reading = call.host().phoneticText(cell))
        return *reading;
    return v;
}

// Thai numbers: digits, the places of a block of six digits, a million.
constexpr std::string_view kThaiDigits[] = {"ศูนย์", "หนึ่ง", "สอง", "สาม", "สี่", "ห้า", "หก", "เจ็ด", "แปด", "เก้า"};
constexpr std::string_view kThaiPlaces[] = {"", "สิบ", "ร้อย", "พัน", "หมื่น", "แสน"};

// The words of a whole number n > 0 (below 10^15 or so, where doubles still count
// units). A one in the units after any higher digit is "เอ็ด", a one in the tens is
// just "สิบ", a two there "ยี่สิบ"; millions are counted in the same words.
std::string thaiWords(double n, bool afterHigher = false)
{
    std::string out;
    const double millions = std::floor(n / 1e6);
    if (millions > 0) {
        out = thaiWords(millions) + "ล้าน";
        afterHigher = true;
    }
    auto block = static_cast<int64_t>(n - millions * 1e6);
    for (int place = 5; place >= 0; --place) {
        const int64_t unit = place == 0 ? 1 : static_cast<int64_t>(std::pow(10, place));
        const auto digit = static_cast<int>(block / unit);
        block %= unit;
        if (digit == 0)
            continue;
        if (place == 1 && digit <= 2)
            out += digit == 2 ? "ยี่" : "";
        else if (place == 0 && digit == 1 && afterHigher)
            out += "เอ็ด";
        else
            out += kThaiDigits[digit];
        out += kThaiPlaces[place];
        afterHigher = true;
    }
    return out;
}

// BAHTTEXT(number): rounded to the satang; "ถ้วน" (even) ends an amount of whole
// baht, "ลบ" starts a negative one.
Value fnBahtText(CallContext& call)
{
    double x = 0;
    ErrorValue e{};
    if (!take(call.number(0), x, e))
        return e;
    const double total = std::round(std::fabs(x) * 100);
    if (!std::isfinite(total) || total >= 1e17)
        return ErrorValue::Num;
    const double baht = std::floor(total / 100), satang = total - baht * 100;
    std::string out = x < 0 && total > 0 ? "ลบ" : "";
    if (baht > 0 || satang == 0)
        out += (baht > 0 ? thaiWords(baht) : std::string(kThaiDigits[0])) + "บาท";
    out += satang > 0 ? thaiWords(satang) + "สตางค์" : "ถ้วน";
    return out;
}

}  // namespace

void registerTextLanguageFunctions(FunctionRegistry& r)
{
    r.add({"ASC", 1, 1, "v", 0, fnWidth<toHalfWidth>});
    r.add({"DBCS", 1, 1, "v", 0, fnWidth<toFullWidth>});
    r.add({"JIS", 1, 1, "v", 0, fnWidth<toFullWidth>});  // DBCS's name in other languages
    r.add({"PHONETIC", 1, 1, "r", 0, fnPhonetic});
    r.add({"BAHTTEXT", 1, 1, "v", 0, fnBahtText});
}

}  // namespace xl::formula
