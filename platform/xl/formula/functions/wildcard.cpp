#include "formula/functions/wildcard.h"

#include <automation/text.h>

#include <vector>

namespace xl::functions {
namespace {

using PatternChar = WildcardPattern::Element;

std::u32string decode(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out.push_back(cp);
    }
    return out;
}

std::vector<PatternChar> compile(std::string_view pattern)
{
    const std::u32string p = decode(automation::foldCase(pattern));
    std::vector<PatternChar> out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        if (c == U'~' && i + 1 < p.size() && (p[i + 1] == U'*' || p[i + 1] == U'?' || p[i + 1] == U'~')) {
            out.push_back({PatternChar::Literal, p[++i]});
        } else if (c == U'*') {
            if (out.empty() || out.back().kind != PatternChar::AnyRun)
                out.push_back({PatternChar::AnyRun, 0});
        } else if (c == U'?') {
            out.push_back({PatternChar::AnyOne, 0});
        } else {
            out.push_back({PatternChar::Literal, c});
        }
    }
    return out;
}

// Iterative matching with back-tracking to the last "*": linear in practice.
// `text` is indexable by character (a folded u32string, or ASCII text folded on the
// fly). With `anchoredEnd` false the pattern may stop before the end of the text.
template <class Text>
bool matchAt(const std::vector<PatternChar>& pat, const Text& text, std::size_t start, bool anchoredEnd)
{
    std::size_t p = 0, t = start;
    std::size_t starP = std::string::npos, starT = 0;
    while (true) {
        if (p == pat.size() && (!anchoredEnd || t == text.size()))
            return true;
        if (p < pat.size() && pat[p].kind == PatternChar::AnyRun) {
            starP = p++;
            starT = t;
            continue;
        }
        if (t < text.size() && p < pat.size() &&
            (pat[p].kind == PatternChar::AnyOne || pat[p].ch == text[t])) {
            ++p;
            ++t;
            continue;
        }
        if (starP == std::string::npos || starT >= text.size())
            return false;
        p = starP + 1;
        t = ++starT;
    }
}

// ASCII text seen in lower case, without a copy: the common case of long columns.
struct AsciiFolded {
    std::string_view s;
    std::size_t size() const { return s.size(); }
    char32_t operator[](std::size_t i) const
    {
        const char c = s[i];
        return static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
};

bool isAscii(std::string_view s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

}  // namespace

WildcardPattern::WildcardPattern(std::string_view pattern) : plain_(!hasWildcards(pattern))
{
    if (plain_ && pattern.find('~') == std::string_view::npos)
        plainText_ = std::string(pattern);
    else {
        plain_ = false;
        elements_ = compile(pattern);
    }
}

bool WildcardPattern::matches(std::string_view text) const
{
    if (plain_)
        return automation::equalsNoCase(plainText_, text);
    if (isAscii(text))
        return matchAt(elements_, AsciiFolded{text}, 0, true);
    return matchAt(elements_, decode(automation::foldCase(text)), 0, true);
}

bool hasWildcards(std::string_view pattern)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '~')
            ++i;
        else if (pattern[i] == '*' || pattern[i] == '?')
            return true;
    }
    return false;
}

bool wildcardMatch(std::string_view pattern, std::string_view text)
{
    return WildcardPattern(pattern).matches(text);
}

long wildcardFind(std::string_view pattern, std::string_view text, long start)
{
    const auto pat = compile(pattern);
    const auto t = decode(automation::foldCase(text));
    for (std::size_t i = static_cast<std::size_t>(std::max(0L, start)); i <= t.size(); ++i)
        if (matchAt(pat, t, i, false))
            return static_cast<long>(i);
    return -1;
}

}  // namespace xl::functions
