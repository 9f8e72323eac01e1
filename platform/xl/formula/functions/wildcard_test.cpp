#include "formula/functions/wildcard.h"

#include <gtest/gtest.h>

using namespace xl::functions;

TEST(Wildcard, MatchesWholeTextIgnoringCase)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"abc", "ABC", true},        {"a*", "apple", true},      {"a*", "banana", false},
        {"*an*", "banana", true},    {"b?n*", "Banana", true},   {"?", "", false},
        {"*", "", true},             {"a*e", "apple", true},     {"a*e", "apples", false},
        {"~*", "*", true},           {"~*", "a", false},         {"~?x", "?x", true},
        {"a~~b", "a~b", true},       {"*~**", "x*y", true},      {"*~**", "xy", false},
        {"Ä*", "äpfel", true},       {"?b", "éb", true},         {"a~b", "a~b", true},
        {"**a", "ba", true},         {"*a*a*", "banana", true},  {"*a*a*a*", "bana", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wildcardMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

TEST(Wildcard, FindsFirstMatchingStretch)
{
    EXPECT_EQ(wildcardFind("n?n", "banana"), 2);
    EXPECT_EQ(wildcardFind("N", "banana", 3), 4);
    EXPECT_EQ(wildcardFind("x", "banana"), -1);
    EXPECT_EQ(wildcardFind("a*a", "banana"), 1);
    EXPECT_EQ(wildcardFind("", "abc", 1), 1);
    EXPECT_TRUE(hasWildcards("a*"));
    EXPECT_FALSE(hasWildcards("a~*b~?"));
}
