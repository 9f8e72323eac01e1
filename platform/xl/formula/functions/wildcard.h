#pragma once
// Wildcard patterns of the worksheet functions that match text (MATCH type 0,
// VLOOKUP/HLOOKUP exact, SUMIF/COUNTIF criteria, SEARCH): "*" stands for any run
// of characters, "?" for one character, and "~" makes the next "*", "?" or "~" literal.
// Matching ignores case.

#include <string>
#include <string_view>
#include <vector>

namespace xl::functions {

// A pattern compiled once for matching many texts (a lookup down a long column).
class WildcardPattern {
public:
    explicit WildcardPattern(std::string_view pattern);
    bool matches(std::string_view text) const;

    struct Element {
        enum Kind { Literal, AnyOne, AnyRun } kind;
        char32_t ch = 0;
    };

private:
    std::vector<Element> elements_;
    bool plain_ = true;       // no wildcards: a comparison without regard to case
    std::string plainText_;
};

// True when the text holds an unescaped "*" or "?" (a pattern, not a plain text).
bool hasWildcards(std::string_view pattern);

// The whole text matches the whole pattern.
bool wildcardMatch(std::string_view pattern, std::string_view text);

// Position (in characters, from 0) of the first place at or after `start` where the
// pattern matches a stretch of the text, as SEARCH finds it; -1 when there is none.
long wildcardFind(std::string_view pattern, std::string_view text, long start = 0);

}  // namespace xl::functions
