#include "formula/lexer.h"

#include "formula/detail/operand_syntax.h"
#include "formula/value.h"

#include <automation/text.h>

namespace xl::formula {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

bool endsOperand(const std::vector<Token>& tokens)
{
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        if (it->kind == TokenKind::Space)
            continue;
        return it->kind == TokenKind::Reference || it->kind == TokenKind::Name || it->kind == TokenKind::CloseParen ||
               it->kind == TokenKind::Structured;
    }
    return false;
}

bool startsReferenceOperand(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return detail::isWordChar(u) || c == '$' || c == '\'' || c == '(' || c == '[';
}

// "1:3", "$2:$5": an A1 row range at pos.
bool isRowRange(std::string_view s, std::size_t pos)
{
    std::size_t i = pos;
    auto digits = [&] {
        if (i < s.size() && s[i] == '$')
            ++i;
        const std::size_t start = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        return i > start;
    };
    if (!digits() || i >= s.size() || s[i] != ':')
        return false;
    ++i;
    if (!digits())
        return false;
    return i >= s.size() || !detail::isWordChar(static_cast<unsigned char>(s[i]));
}

std::size_t scanNumber(std::string_view s, std::size_t i)
{
    while (i < s.size() && isDigit(s[i]))
        ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

}  // namespace

std::vector<Token> tokenize(std::string_view f, RefStyle style) { return detail::lex(f, style, nullptr); }

std::vector<Token> detail::lex(std::string_view f, RefStyle style, std::vector<OperandSyntax>* operands)
{
    std::vector<Token> tokens;
    tokens.reserve(f.size() / 2 + 2);
    std::size_t i = 0;
    if (!f.empty() && f[0] == '=')
        i = 1;
    auto push = [&](TokenKind k, std::size_t start, std::size_t end) {
        tokens.push_back({k, std::string(f.substr(start, end - start)), static_cast<uint32_t>(start)});
    };
    while (i < f.size()) {
        const char c = f[i];
        const std::size_t start = i;
        if (isBlank(c)) {
            while (i < f.size() && isBlank(f[i]))
                ++i;
            const bool intersect = i < f.size() && endsOperand(tokens) && startsReferenceOperand(f[i]);
            push(intersect ? TokenKind::Operator : TokenKind::Space, start, i);
            continue;
        }
        if (c == '"') {
            std::string text;
            std::size_t j = i + 1;
            bool closed = false;
            while (j < f.size()) {
                if (f[j] == '"') {
                    if (j + 1 < f.size() && f[j + 1] == '"') {
                        text += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                text += f[j++];
            }
            tokens.push_back({closed ? TokenKind::Text : TokenKind::Invalid, std::move(text), static_cast<uint32_t>(start)});
            i = j;
            continue;
        }
        if (c == '#') {
            static constexpr std::string_view errors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
            std::size_t len = 0;
            for (auto e : errors)
                if (f.size() - i >= e.size() && automation::equalsNoCase(f.substr(i, e.size()), e))
                    len = e.size();
            if (len == 0) {
                push(TokenKind::Invalid, i, i + 1);
                ++i;
                continue;
            }
            push(TokenKind::Error, i, i + len);
            i += len;
            continue;
        }
        switch (c) {
        case '(': push(TokenKind::OpenParen, i, i + 1); ++i; continue;
        case ')': push(TokenKind::CloseParen, i, i + 1); ++i; continue;
        case '{': push(TokenKind::OpenBrace, i, i + 1); ++i; continue;
        case '}': push(TokenKind::CloseBrace, i, i + 1); ++i; continue;
        case ',': push(TokenKind::Comma, i, i + 1); ++i; continue;
        case ';': push(TokenKind::Semicolon, i, i + 1); ++i; continue;
        case '+': case '-': case '*': case '/': case '^': case '&': case '=': case '%': case ':':
            push(TokenKind::Operator, i, i + 1);
            ++i;
            continue;
        case '<':
        case '>': {
            // "<=", ">=" and "<>" are one operator each.
            const bool pair = i + 1 < f.size() && (f[i + 1] == '=' || (c == '<' && f[i + 1] == '>'));
            const std::size_t length = pair ? 2 : 1;
            push(TokenKind::Operator, i, i + length);
            i += length;
            continue;
        }
        default: break;
        }
        if ((isDigit(c) || (c == '.' && i + 1 < f.size() && isDigit(f[i + 1]))) &&
            !(style == RefStyle::A1 && isRowRange(f, i))) {
            // A number, unless digits run on into a sheet-name prefix ("2019!A1", "1Q'!..." are sheets).
            const std::size_t e = scanNumber(f, i);
            if (e < f.size() && (detail::isWordChar(static_cast<unsigned char>(f[e])) || f[e] == '!')) {
                auto op = detail::scanOperand(f, i, style);
                if (op.kind != TokenKind::Invalid && op.hasPrefix) {
                    push(op.kind, i, op.end);
                    i = op.end;
                    if (operands)
                        operands->push_back(std::move(op));
                    continue;
                }
            }
            push(TokenKind::Number, i, e);
            i = e;
            continue;
        }
        if (detail::isWordChar(static_cast<unsigned char>(c)) || c == '$' || c == '\'' || c == '[') {
            auto op = detail::scanOperand(f, i, style);
            const std::size_t end = std::max(op.end, i + 1);
            push(op.kind, i, end);
            i = end;
            if (operands)
                operands->push_back(std::move(op));
            continue;
        }
        push(TokenKind::Invalid, i, i + 1);
        ++i;
    }
    return tokens;
}

}  // namespace xl::formula
