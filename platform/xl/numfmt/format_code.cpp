#include "numfmt/format_code.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace xl::numfmt {
namespace {

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

// Length of the UTF-8 character starting at s[i].
std::size_t charLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return std::min(n, s.size() - i);
}

bool hasCurrencySymbol(std::string_view text) {
    static constexpr std::string_view kSymbols[] = {"$", "€", "£", "¥", "¢", "₹", "₩", "₽", "₪", "₫", "₱", "₦",
                                                    "₴", "₺", "₡", "₲", "₵", "₸", "₭", "₮", "฿", "₼", "₾", "¤"};
    for (std::string_view sym : kSymbols)
        if (text.find(sym) != std::string_view::npos) return true;
    return false;
}

bool isDatePart(TokenType t) {
    switch (t) {
    case TokenType::Year: case TokenType::Month: case TokenType::Day:
    case TokenType::Hour: case TokenType::Minute: case TokenType::Second:
    case TokenType::ElapsedHour: case TokenType::ElapsedMinute: case TokenType::ElapsedSecond:
        return true;
    default:
        return false;
    }
}

bool isDateToken(TokenType t) { return isDatePart(t) || t == TokenType::AmPm; }

// The sections of a code, split at ';' outside quotes, brackets and escapes.
bool splitSections(std::string_view code, std::vector<std::string_view>& out) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '\\' || c == '!' || c == '_' || c == '*') {
            if (i + 1 < code.size()) i += charLength(code, i + 1);
        } else if (c == ';') {
            out.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(code.substr(start));
    return out.size() <= 4;
}

class SectionParser {
public:
    SectionParser(std::string_view text, Section& section) : s_(text), sec_(section) {}

    bool parse() {
        while (i_ < s_.size()) {
            if (!step()) return false;
        }
        return true;
    }

private:
    void literal(std::string_view text) {
        if (!sec_.tokens.empty() && sec_.tokens.back().type == TokenType::Literal) {
            sec_.tokens.back().text += text;
        } else {
            Token t;
            t.text = std::string(text);
            sec_.tokens.push_back(std::move(t));
        }
    }
    void push(TokenType type, char ch = 0, uint8_t count = 0) {
        Token t;
        t.type = type;
        t.ch = ch;
        t.count = count;
        sec_.tokens.push_back(std::move(t));
    }
    std::size_t run(char letter) const {
        std::size_t n = 0;
        while (i_ + n < s_.size() && std::tolower(static_cast<unsigned char>(s_[i_ + n])) == letter) ++n;
        return n;
    }
    void datePart(TokenType type, char letter) {
        const std::size_t n = run(letter);
        push(type, letter, static_cast<uint8_t>(std::min<std::size_t>(n, 10)));
        i_ += n;
    }

    bool bracket() {
        const std::size_t close = s_.find(']', i_ + 1);
        if (close == std::string_view::npos) return false;
        const std::string_view content = s_.substr(i_ + 1, close - i_ - 1);
        i_ = close + 1;
        if (content.empty()) return false;
        if (content[0] == '$') {
            // [$sym-locale]: the symbol shows, the locale is ignored.
            const std::size_t dash = content.find('-', 1);
            const std::string_view sym = content.substr(1, dash == std::string_view::npos ? std::string_view::npos : dash - 1);
            if (!sym.empty()) {
                literal(sym);
                sec_.currency = true;
            }
            return true;
        }
        if (content[0] == '<' || content[0] == '>' || content[0] == '=') return condition(content);
        const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(content[0])));
        if ((first == 'h' || first == 'm' || first == 's') &&
            std::all_of(content.begin(), content.end(), [&](char c) { return std::tolower(static_cast<unsigned char>(c)) == first; })) {
            push(first == 'h' ? TokenType::ElapsedHour : first == 'm' ? TokenType::ElapsedMinute : TokenType::ElapsedSecond, first,
                 static_cast<uint8_t>(std::min<std::size_t>(content.size(), 10)));
            return true;
        }
        static constexpr std::string_view kColours[] = {"black", "blue", "cyan", "green", "magenta", "red", "white", "yellow"};
        for (std::string_view colour : kColours)
            if (iequals(content, colour)) return true;
        for (std::string_view prefix : {std::string_view("color"), std::string_view("dbnum"), std::string_view("natnum")}) {
            if (startsWithNoCase(content, prefix) && content.size() > prefix.size() &&
                std::all_of(content.begin() + static_cast<std::ptrdiff_t>(prefix.size()), content.end(),
                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                return true;
        }
        return false;
    }

    bool condition(std::string_view content) {
        using Op = Condition::Op;
        std::size_t n = 1;
        Op op;
        if (content.starts_with("<=")) op = Op::Le, n = 2;
        else if (content.starts_with(">=")) op = Op::Ge, n = 2;
        else if (content.starts_with("<>")) op = Op::Ne, n = 2;
        else if (content[0] == '<') op = Op::Lt;
        else if (content[0] == '>') op = Op::Gt;
        else op = Op::Eq;
        const std::string number(content.substr(n));
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        if (number.empty() || end != number.c_str() + number.size()) return false;
        sec_.condition = {op, value};
        return true;
    }

    bool step() {
        const char c = s_[i_];
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        switch (c) {
        case '"': {
            const std::size_t close = s_.find('"', i_ + 1);
            if (close == std::string_view::npos) return false;
            const std::string_view text = s_.substr(i_ + 1, close - i_ - 1);
            if (text.empty()) {
                // An empty quoted text still separates the tokens on either side.
                push(TokenType::Literal);
            } else {
                literal(text);
            }
            i_ = close + 1;
            return true;
        }
        case '\\':
        case '!':
            ++i_;
            if (i_ < s_.size()) {
                const std::size_t n = charLength(s_, i_);
                literal(s_.substr(i_, n));
                i_ += n;
            }
            return true;
        case '_':
            ++i_;
            if (i_ < s_.size()) i_ += charLength(s_, i_);
            literal(" ");
            return true;
        case '*': {
            ++i_;
            Token t;
            t.type = TokenType::Fill;
            if (i_ < s_.size()) {
                const std::size_t n = charLength(s_, i_);
                t.text = std::string(s_.substr(i_, n));
                i_ += n;
            }
            sec_.tokens.push_back(std::move(t));
            sec_.hasFill = true;
            return true;
        }
        case '[':
            return bracket();
        case '0':
        case '#':
        case '?':
            push(TokenType::Digit, c);
            ++i_;
            return true;
        case '.':
            push(TokenType::Point, '.');
            ++i_;
            return true;
        case ',':
            push(TokenType::Comma, ',');
            ++i_;
            return true;
        case '%':
            push(TokenType::Percent, '%');
            ++i_;
            return true;
        case '@':
            push(TokenType::At);
            ++i_;
            return true;
        case '/':
            push(TokenType::Slash, '/');
            ++i_;
            if (i_ < s_.size() && s_[i_] >= '1' && s_[i_] <= '9') {
                std::size_t n = 0;
                int value = 0;
                while (i_ + n < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + n])) && value < 100000000)
                    value = value * 10 + (s_[i_ + n++] - '0');
                Token t;
                t.type = TokenType::FixedDenominator;
                t.value = value;
                t.text = std::string(s_.substr(i_, n));
                sec_.tokens.push_back(std::move(t));
                i_ += n;
            }
            return true;
        default:
            break;
        }
        if (lower == 'e' && i_ + 1 < s_.size() && (s_[i_ + 1] == '+' || s_[i_ + 1] == '-')) {
            // The exponent's digits follow it at once ("0E+8800" is no format).
            if (i_ + 2 >= s_.size() || (s_[i_ + 2] != '0' && s_[i_ + 2] != '#' && s_[i_ + 2] != '?'))
                return false;
            Token t;
            t.type = TokenType::Exponent;
            t.text = std::string(s_.substr(i_, 2));
            sec_.tokens.push_back(std::move(t));
            i_ += 2;
            return true;
        }
        switch (lower) {
        case 'y': datePart(TokenType::Year, 'y'); return true;
        case 'm': datePart(TokenType::Month, 'm'); return true;
        case 'd': datePart(TokenType::Day, 'd'); return true;
        case 'h': datePart(TokenType::Hour, 'h'); return true;
        case 's': datePart(TokenType::Second, 's'); return true;
        case 'a': {
            const std::string_view rest = s_.substr(i_);
            Token t;
            t.type = TokenType::AmPm;
            if (startsWithNoCase(rest, "am/pm")) {
                t.text = std::string(rest.substr(0, 2)) + std::string(rest.substr(3, 2));
                i_ += 5;
            } else if (startsWithNoCase(rest, "a/p")) {
                t.text = std::string(1, rest[0]) + std::string(1, rest[2]);
                i_ += 3;
            } else {
                break;
            }
            sec_.tokens.push_back(std::move(t));
            return true;
        }
        case 'g':
            if (startsWithNoCase(s_.substr(i_), "general")) {
                push(TokenType::General);
                i_ += 7;
                return true;
            }
            break;
        default:
            break;
        }
        const std::size_t n = charLength(s_, i_);
        literal(s_.substr(i_, n));
        i_ += n;
        return true;
    }

    std::string_view s_;
    Section& sec_;
    std::size_t i_ = 0;
};

void toLiteral(Token& t) {
    if (t.type == TokenType::Literal) return;
    std::string text = t.text;
    switch (t.type) {
    case TokenType::Digit: case TokenType::Point: case TokenType::Comma:
    case TokenType::Percent: case TokenType::Slash:
        text = std::string(1, t.ch);
        break;
    case TokenType::FixedDenominator:
    case TokenType::Exponent:
        break;
    default:
        text.clear();
        break;
    }
    t = Token{};
    t.text = std::move(text);
}

void analyseDate(Section& sec) {
    auto& toks = sec.tokens;
    // "m"/"mm" is minutes right after an hour or right before a second.
    for (std::size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].type != TokenType::Month || toks[i].count > 2) continue;
        bool minute = false;
        for (std::size_t j = i; j-- > 0;) {
            if (!isDatePart(toks[j].type)) continue;
            minute = toks[j].type == TokenType::Hour || toks[j].type == TokenType::ElapsedHour;
            break;
        }
        if (!minute) {
            for (std::size_t j = i + 1; j < toks.size(); ++j) {
                if (!isDatePart(toks[j].type)) continue;
                minute = toks[j].type == TokenType::Second || toks[j].type == TokenType::ElapsedSecond;
                break;
            }
        }
        if (minute) toks[i].type = TokenType::Minute;
    }
    // ".0", ".00", ".000": fractions of a second; other number symbols are literal.
    std::vector<Token> out;
    out.reserve(toks.size());
    for (std::size_t i = 0; i < toks.size(); ++i) {
        Token& t = toks[i];
        if (t.type == TokenType::Point && i + 1 < toks.size() && toks[i + 1].type == TokenType::Digit && toks[i + 1].ch == '0') {
            std::size_t n = 0;
            while (i + 1 + n < toks.size() && toks[i + 1 + n].type == TokenType::Digit && toks[i + 1 + n].ch == '0') ++n;
            Token f;
            f.type = TokenType::SecondFraction;
            f.count = static_cast<uint8_t>(std::min<std::size_t>(n, 3));
            sec.secondDecimals = std::max<int>(sec.secondDecimals, f.count);
            out.push_back(std::move(f));
            i += n;
            continue;
        }
        switch (t.type) {
        case TokenType::Year: case TokenType::Month: case TokenType::Day:
            sec.hasDate = true;
            break;
        case TokenType::Hour: case TokenType::Minute: case TokenType::Second:
        case TokenType::ElapsedHour: case TokenType::ElapsedMinute: case TokenType::ElapsedSecond:
            sec.hasTime = true;
            break;
        case TokenType::AmPm:
            sec.hasTime = true;
            sec.twelveHour = true;
            break;
        case TokenType::Literal: case TokenType::Fill:
            break;
        default:
            toLiteral(t);
            break;
        }
        out.push_back(std::move(t));
    }
    if (sec.secondDecimals > 0) sec.hasTime = true;
    toks = std::move(out);
}

void analyseNumber(Section& sec) {
    auto& toks = sec.tokens;
    const auto isDigit = [&](std::size_t i) { return i < toks.size() && toks[i].type == TokenType::Digit; };

    std::size_t exponentAt = toks.size();
    for (std::size_t i = 0; i < toks.size(); ++i)
        if (toks[i].type == TokenType::Exponent) {
            exponentAt = i;
            break;
        }
    // A fraction: a '/' with digit placeholders (the numerator) right before it and a
    // denominator after it.
    std::size_t slashAt = toks.size();
    if (exponentAt == toks.size()) {
        for (std::size_t i = 1; i < toks.size(); ++i)
            if (toks[i].type == TokenType::Slash && isDigit(i - 1) &&
                (isDigit(i + 1) || (i + 1 < toks.size() && toks[i + 1].type == TokenType::FixedDenominator))) {
                slashAt = i;
                break;
            }
    }

    if (slashAt < toks.size()) {
        sec.fraction = true;
        std::size_t numStart = slashAt;
        while (numStart > 0 && isDigit(numStart - 1)) --numStart;
        std::size_t denEnd = slashAt + 1;
        while (isDigit(denEnd)) ++denEnd;
        for (std::size_t i = 0; i < toks.size(); ++i) {
            Token& t = toks[i];
            if (t.type == TokenType::Digit) {
                if (i < numStart) {
                    t.part = DigitPart::FractionInteger;
                    ++sec.integerDigits;
                    sec.integerHasHash |= t.ch == '#';
                } else if (i < slashAt) {
                    t.part = DigitPart::Numerator;
                    ++sec.numeratorDigits;
                    sec.numeratorPattern += t.ch;
                } else if (i > slashAt && i < denEnd) {
                    t.part = DigitPart::Denominator;
                    ++sec.denominatorDigits;
                    sec.denominatorPattern += t.ch;
                } else {
                    toLiteral(t);
                }
            } else if (t.type == TokenType::FixedDenominator && i == slashAt + 1) {
                sec.fixedDenominator = t.value;
            } else if (t.type == TokenType::Point || (t.type == TokenType::Slash && i != slashAt) ||
                       t.type == TokenType::FixedDenominator) {
                toLiteral(t);
            }
        }
    } else {
        bool seenPoint = false;
        for (std::size_t i = 0; i < toks.size(); ++i) {
            Token& t = toks[i];
            if (t.type == TokenType::Digit) {
                if (i > exponentAt) {
                    t.part = DigitPart::Exponent;
                    if (t.ch == '0') ++sec.exponentZeros;
                } else if (seenPoint) {
                    t.part = DigitPart::Decimal;
                    ++sec.decimalDigits;
                } else {
                    t.part = DigitPart::Integer;
                    ++sec.integerDigits;
                    sec.integerHasHash |= t.ch == '#';
                }
            } else if (t.type == TokenType::Point) {
                if (seenPoint || i > exponentAt) toLiteral(t);
                seenPoint = true;
            } else if (t.type == TokenType::Exponent) {
                if (i == exponentAt) sec.exponent = true; else toLiteral(t);
            } else if (t.type == TokenType::Slash || t.type == TokenType::FixedDenominator) {
                toLiteral(t);
            }
        }
    }

    // Commas: after a placeholder with more placeholders of the same integer part further
    // on (literals between them do not count: "0,## ##, ##") they group thousands; after
    // the last placeholder of the number (before the point or the end) each divides by
    // 1000. Spaces between the placeholder and the comma do not part them ("0 ,0" groups,
    // "#,##0 ," divides) unless the thousands are grouped already; the spaces are printed
    // where they stand.
    std::vector<bool> blankOrComma(toks.size());
    for (std::size_t k = 0; k < toks.size(); ++k)
        blankOrComma[k] = toks[k].type == TokenType::Comma ||
                          (toks[k].type == TokenType::Literal && !toks[k].text.empty() &&
                           toks[k].text.find_first_not_of(' ') == std::string::npos);
    std::vector<Token> out;
    out.reserve(toks.size());
    for (std::size_t i = 0; i < toks.size(); ++i) {
        Token& t = toks[i];
        if (t.type == TokenType::Percent) ++sec.percent;
        if (t.type != TokenType::Comma) {
            out.push_back(std::move(t));
            continue;
        }
        std::size_t prev = i;
        while (prev > 0 && blankOrComma[prev - 1]) --prev;
        std::size_t next = i + 1;
        while (next < toks.size() && toks[next].type == TokenType::Comma) ++next;
        const bool afterDigit = prev > 0 && toks[prev - 1].type == TokenType::Digit;
        while (next < toks.size() && toks[next].type != TokenType::Digit && toks[next].type != TokenType::Point &&
               toks[next].type != TokenType::Exponent)
            ++next;
        const bool beforeDigit = next < toks.size() && toks[next].type == TokenType::Digit;
        const auto partOf = [&](std::size_t k) { return toks[k].part; };
        // One parted from its placeholder by spaces groups only where nothing groups yet;
        // after a comma that does, it is printed ("0,## ## ,##" shows "7,8 ,90").
        const bool parted = prev != i;
        if (afterDigit && beforeDigit && partOf(prev - 1) == partOf(next) &&
            (partOf(next) == DigitPart::Integer || partOf(next) == DigitPart::FractionInteger) &&
            !(parted && sec.grouping)) {
            sec.grouping = true;
        } else if (afterDigit && !beforeDigit &&
                   (partOf(prev - 1) == DigitPart::Integer || partOf(prev - 1) == DigitPart::Decimal)) {
            ++sec.scale;
        } else {
            toLiteral(t);
            out.push_back(std::move(t));
        }
    }
    toks = std::move(out);
}

void analyse(Section& sec) {
    bool date = false, at = false, general = false, digits = false;
    for (const Token& t : sec.tokens) {
        date |= isDateToken(t.type);
        at |= t.type == TokenType::At;
        general |= t.type == TokenType::General;
        digits |= t.type == TokenType::Digit;
    }
    for (const Token& t : sec.tokens)
        if (t.type == TokenType::Literal && hasCurrencySymbol(t.text)) sec.currency = true;

    if (at) {
        sec.kind = SectionKind::Text;
    } else if (date) {
        sec.kind = SectionKind::Date;
        analyseDate(sec);
    } else if (general) {
        sec.kind = SectionKind::General;
    } else if (digits) {
        sec.kind = SectionKind::Number;
        analyseNumber(sec);
    } else if (sec.tokens.empty()) {
        sec.kind = SectionKind::Empty;
    } else {
        sec.kind = SectionKind::Number;  // literal text only: the value itself is not shown
        analyseNumber(sec);
    }
}

FormatCategory categorise(const NumberFormat::Compiled& c) {
    if (c.numericSections == 0) return c.textSection == 0 ? FormatCategory::Text : FormatCategory::General;
    const Section& s = c.sections[0];
    switch (s.kind) {
    case SectionKind::Empty:  // ";;;" hides numbers: not General
        return FormatCategory::Number;
    case SectionKind::General:
        return s.currency ? FormatCategory::Currency : FormatCategory::General;
    case SectionKind::Text:
        return FormatCategory::Text;
    case SectionKind::Date:
        return s.hasDate && s.hasTime ? FormatCategory::DateTime : s.hasDate ? FormatCategory::Date : FormatCategory::Time;
    case SectionKind::Number:
        if (s.currency) return FormatCategory::Currency;
        if (s.exponent) return FormatCategory::Scientific;
        if (s.fraction) return FormatCategory::Fraction;
        if (s.percent > 0) return FormatCategory::Percent;
        return FormatCategory::Number;
    }
    return FormatCategory::General;
}

void makeGeneral(NumberFormat::Compiled& out) {
    out.sections.clear();
    Section s;
    s.kind = SectionKind::General;
    Token t;
    t.type = TokenType::General;
    s.tokens.push_back(t);
    out.sections.push_back(std::move(s));
    out.numericSections = 1;
    out.textSection = -1;
    out.category = FormatCategory::General;
}

}  // namespace

bool Condition::test(double v) const {
    switch (op) {
    case Op::None: return true;
    case Op::Lt: return v < value;
    case Op::Le: return v <= value;
    case Op::Gt: return v > value;
    case Op::Ge: return v >= value;
    case Op::Eq: return v == value;
    case Op::Ne: return v != value;
    }
    return true;
}

namespace {

bool isPlainGeneral(const NumberFormat::Compiled& c) {
    if (c.numericSections != 1) return false;
    const Section& s = c.sections[0];
    return s.kind == SectionKind::General && s.condition.op == Condition::Op::None && s.tokens.size() == 1;
}

void compileSections(std::string_view code, NumberFormat::Compiled& out) {
    out.valid = true;
    std::vector<std::string_view> parts;
    if (code.empty()) {
        makeGeneral(out);
        return;
    }
    if (!splitSections(code, parts)) {
        out.valid = false;
        makeGeneral(out);
        return;
    }
    out.sections.resize(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!SectionParser(parts[i], out.sections[i]).parse()) {
            out.valid = false;
            makeGeneral(out);
            return;
        }
        analyse(out.sections[i]);
    }
    const int count = static_cast<int>(out.sections.size());
    if (count == 4) {
        out.textSection = 3;
    } else if (out.sections[static_cast<std::size_t>(count - 1)].kind == SectionKind::Text) {
        out.textSection = count - 1;
    } else {
        out.textSection = -1;
    }
    out.numericSections = count == 4 ? 3 : out.textSection >= 0 ? out.textSection : count;
    out.category = categorise(out);
}

}  // namespace

void compileFormat(std::string_view code, NumberFormat::Compiled& out) {
    out.code = std::string(code);
    compileSections(code, out);
    out.plainGeneral = isPlainGeneral(out);
}

}  // namespace xl::numfmt
