// Formulas far longer or deeper than anyone types, as a damaged or hostile file holds
// them: every walk of the tree copes with a chain of any length, and nesting beyond
// the parser's limit is a syntax error, never a crash.

#include "formula/evaluator.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "formula/relocate.h"
#include "formula/static_dependencies.h"
#include "formula/test_context.h"

#include <gtest/gtest.h>

namespace xl::formula {
namespace {

constexpr int kTerms = 40000;

std::string chain(const std::string& term, const std::string& op, int terms = kTerms)
{
    std::string s = "=" + term;
    s.reserve(terms * (term.size() + op.size()) + 1);
    for (int k = 1; k < terms; ++k)
        s += op + term;
    return s;
}

std::string nested(const std::string& open, const std::string& inner, const std::string& close, int depth)
{
    std::string s = "=";
    for (int k = 0; k < depth; ++k)
        s += open;
    s += inner;
    for (int k = 0; k < depth; ++k)
        s += close;
    return s;
}

TEST(LongFormulas, ChainsOfEveryOperatorParsePrintEvaluateAndMove)
{
    struct Case {
        std::string text;
        std::string value;  // as numberText or the text itself
    };
    const Case cases[] = {
        {chain("A1", "+"), "40000"},
        {chain("A1", "-"), "-39998"},
        {chain("A1", "*"), "1"},
        {chain("A1", "^"), "1"},
        {chain("A1", "&"), "#VALUE!"},  // longer than a cell's text may be
        {chain("A1", "="), "FALSE"},  // TRUE=1 is FALSE, and FALSE=1 too
        {"=A1" + std::string(kTerms, '%'), "0"},
        {chain("A1", ":"), "1"},
        {chain("A1", " "), "1"},
        {"=SUM((" + chain("A1", ",").substr(1) + "))", "40000"},
        {chain("(A1+A1)", "+"), "80000"},
        {"=INDEX(A1:A2,1):" + chain("A1", ":").substr(1), "1"},  // a range chain with a computed end
        {"=-" + chain("A1", "*-").substr(1), "1"},
    };
    testing::TestContext book;
    book.set("A1", 1.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        ParseOptions po;
        po.row = 9;
        po.column = 7;
        const auto parsed = parseFormula(c.text, po);
        ASSERT_TRUE(parsed) << parsed.error;
        PrintOptions pr;
        pr.row = 9;
        pr.column = 7;
        EXPECT_TRUE(printFormula(*parsed.formula, pr) == c.text);
        const Value v = book.eval(c.text, "Sheet1!H10");
        const std::string shown = v.isText() ? v.text() : v.isBoolean() ? (v.boolean() ? "TRUE" : "FALSE")
                                                                        : v.isNumber() ? numberText(v.number())
                                                                                       : std::string(errorText(v.error()));
        EXPECT_EQ(shown, c.value);
        // Copied off the grid, every relative reference becomes #REF!; moved, they stay.
        const auto copied = copyFormula(parsed.formula, 9, 7, 0, 0);
        EXPECT_FALSE(printFormula(*copied).empty());
        pr.row = 19;
        EXPECT_TRUE(printFormula(*moveFormula(parsed.formula, 9, 7, 19, 7), pr) == c.text);
        const auto deps = dependenciesOf(*parsed.formula, {0, 0, 9, 7}, book);
        EXPECT_FALSE(deps.areas.empty());
        EXPECT_NO_THROW(StaticDependencies::of(*parsed.formula, {0, 0, 9, 7}, book));
    }
}

TEST(LongFormulas, NestingBeyondTheLimitIsASyntaxError)
{
    const int limit = ParseOptions().maxNesting;
    struct Case {
        std::string open, inner, close;
    };
    const Case cases[] = {
        {"(", "1", ")"},
        {"ABS(", "1", ")"},
        {"-", "1", ""},
        {"(1+", "1", ")"},
        {"SUM(1,", "1", ")"},
        {"IF(TRUE,", "1", ")"},
    };
    testing::TestContext book;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        const std::string deepest = nested(c.open, c.inner, c.close, limit);
        const auto ok = parseFormula(deepest);
        ASSERT_TRUE(ok) << ok.error;
        EXPECT_TRUE(printFormula(*ok.formula) == deepest);
        EXPECT_FALSE(book.eval(deepest).isError());
        for (int depth : {limit + 1, 50000}) {
            const auto refused = parseFormula(nested(c.open, c.inner, c.close, depth));
            EXPECT_FALSE(refused);
            EXPECT_EQ(refused.error, "The formula is nested too deeply.");
        }
    }
    // Unclosed, as a damaged file has it.
    const auto unclosed = parseFormula("=SUM(" + std::string(50000, '(') + "A1");
    EXPECT_FALSE(unclosed);
}

}  // namespace
}  // namespace xl::formula
