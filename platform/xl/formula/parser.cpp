#include "formula/parser.h"

#include "formula/detail/operand_syntax.h"
#include "formula/function_registry.h"

#include <automation/text.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace xl::formula {
namespace {

struct SyntaxError {
    std::string message;
    uint32_t offset;
};

// A token with the blanks that came before it.
struct PTok {
    Token token;
    std::string spaces;
    int syntax = -1;  // index into the operands' syntax
};

bool fromOperandScan(TokenKind k)
{
    return k == TokenKind::Reference || k == TokenKind::Name || k == TokenKind::Function || k == TokenKind::Link ||
           k == TokenKind::Boolean || k == TokenKind::Structured;
}

// The tree while it is built; flattened into prefix order at the end.
struct TNode {
    Node node;
    int firstKid = -1;  // children as a list: no allocation per node
    int lastKid = -1;
    int next = -1;
    uint16_t kidCount = 0;
};

class Parser {
public:
    Parser(std::string_view text, const ParseOptions& o) : text_(text), options_(o)
    {
        functions_ = o.functions ? o.functions : &FunctionRegistry::builtin();
        std::string pending;
        int operand = 0;
        for (auto& t : detail::lex(text, o.style, &syntax_)) {
            if (t.kind == TokenKind::Invalid)
                throw SyntaxError{"\"" + t.text + "\" is not understood.", t.offset};
            if (t.kind == TokenKind::Space) {
                pending += t.text;
                continue;
            }
            const int index = fromOperandScan(t.kind) ? operand++ : -1;
            toks_.push_back({std::move(t), std::move(pending), index});
            pending.clear();
        }
        trailing_ = std::move(pending);
        tree_.reserve(toks_.size() + 1);
        end_.token = {TokenKind::Invalid, "", static_cast<uint32_t>(text.size())};
    }

    std::shared_ptr<const Formula> run()
    {
        auto f = std::make_shared<Formula>();
        f_ = f.get();
        f->nodes.reserve(toks_.size());
        if (toks_.empty())
            fail("The formula is empty.", static_cast<uint32_t>(text_.size()));
        int root = parseExpression(false);
        // Defined names may be a union without parentheses ("Sheet1!$A:$A,Sheet1!$1:$1").
        while (at(TokenKind::Comma)) {
            const std::string sp = toks_[pos_++].spaces;
            root = binary(Op::Union, root, parseExpression(false), sp);
        }
        if (pos_ < toks_.size())
            fail("Unexpected \"" + peek().token.text + "\".", peek().token.offset);
        if (!trailing_.empty())
            tree_[root].node.spaceAfter = space(trailing_);
        flatten(root);
        f->setFlags(volatile_, dynamic_, hiddenRows_);
        f->prefixesAsRead = options_.filePrefixes;
        return f;
    }

    // A lone reference or name (INDIRECT's text).
    bool isLoneOperand() const
    {
        return toks_.size() == 1 && (toks_[0].token.kind == TokenKind::Reference || toks_[0].token.kind == TokenKind::Name);
    }

private:
    [[noreturn]] void fail(std::string message, uint32_t offset) { throw SyntaxError{std::move(message), offset}; }
    // A number written beyond the largest double (1E+309) is no number: refused as typed.
    double numberOf(const Token& t)
    {
        const double d = std::strtod(t.text.c_str(), nullptr);
        if (!std::isfinite(d))
            fail("The number " + t.text + " is too large.", t.offset);
        return d;
    }

    const PTok& peek() const { return pos_ < toks_.size() ? toks_[pos_] : end_; }
    bool atOperator(std::string_view op) const
    {
        const auto& t = peek().token;
        return pos_ < toks_.size() && t.kind == TokenKind::Operator && t.text == op;
    }
    bool atIntersection() const
    {
        const auto& t = peek().token;
        return pos_ < toks_.size() && t.kind == TokenKind::Operator && !t.text.empty() &&
               (t.text[0] == ' ' || t.text[0] == '\n' || t.text[0] == '\r' || t.text[0] == '\t');
    }
    bool at(TokenKind k) const { return pos_ < toks_.size() && toks_[pos_].token.kind == k; }

    uint32_t space(const std::string& s)
    {
        if (s.empty())
            return 0;
        for (uint32_t i = 1; i < f_->spaces.size(); ++i)
            if (f_->spaces[i] == s)
                return i;
        f_->spaces.push_back(s);
        return static_cast<uint32_t>(f_->spaces.size() - 1);
    }

    void addKid(int parent, int kid)
    {
        TNode& p = tree_[parent];
        if (p.lastKid < 0)
            p.firstKid = kid;
        else
            tree_[p.lastKid].next = kid;
        p.lastKid = kid;
        ++p.kidCount;
    }
    void setKids(int parent, std::initializer_list<int> kids)
    {
        for (int k : kids)
            addKid(parent, k);
    }

    int make(NodeKind kind, Op op = Op::None)
    {
        TNode t;
        t.node.kind = kind;
        t.node.op = op;
        tree_.push_back(std::move(t));
        return static_cast<int>(tree_.size() - 1);
    }

    int binary(Op op, int left, int right, const std::string& opSpaces)
    {
        const int n = make(NodeKind::Binary, op);
        setKids(n, {left, right});
        tree_[n].node.spaceInside = space(opSpaces);
        if (op == Op::Range) {
            auto isRef = [&](int k) {
                const auto kind = tree_[k].node.kind;
                return kind == NodeKind::Reference || kind == NodeKind::BadRef ||
                       (kind == NodeKind::Binary && tree_[k].node.op == Op::Range);
            };
            if (!isRef(left) || !isRef(right))
                dynamic_ = true;
        }
        return n;
    }

    // expression := comparison; in a function's arguments "," ends it, in parentheses it is a union.
    int parseExpression(bool inArgs) { (void)inArgs; return parseComparison(); }

    int parseComparison()
    {
        int left = parseConcat();
        for (;;) {
            Op op = Op::None;
            if (atOperator("="))
                op = Op::Equal;
            else if (atOperator("<>"))
                op = Op::NotEqual;
            else if (atOperator("<"))
                op = Op::Less;
            else if (atOperator("<="))
                op = Op::LessEqual;
            else if (atOperator(">"))
                op = Op::Greater;
            else if (atOperator(">="))
                op = Op::GreaterEqual;
            if (op == Op::None)
                return left;
            const std::string sp = toks_[pos_++].spaces;
            left = binary(op, left, parseConcat(), sp);
        }
    }

    int parseConcat()
    {
        int left = parseAdditive();
        while (atOperator("&")) {
            const std::string sp = toks_[pos_++].spaces;
            left = binary(Op::Concat, left, parseAdditive(), sp);
        }
        return left;
    }

    int parseAdditive()
    {
        int left = parseMultiplicative();
        while (atOperator("+") || atOperator("-")) {
            const Op op = peek().token.text == "+" ? Op::Add : Op::Subtract;
            const std::string sp = toks_[pos_++].spaces;
            left = binary(op, left, parseMultiplicative(), sp);
        }
        return left;
    }

    int parseMultiplicative()
    {
        int left = parsePower();
        while (atOperator("*") || atOperator("/")) {
            const Op op = peek().token.text == "*" ? Op::Multiply : Op::Divide;
            const std::string sp = toks_[pos_++].spaces;
            left = binary(op, left, parsePower(), sp);
        }
        return left;
    }

    int parsePower()
    {
        int left = parsePercent();
        while (atOperator("^")) {
            const std::string sp = toks_[pos_++].spaces;
            left = binary(Op::Power, left, parsePercent(), sp);
        }
        return left;
    }

    int parsePercent()
    {
        int x = parseUnary();
        while (atOperator("%")) {
            const int n = make(NodeKind::Postfix, Op::Percent);
            tree_[n].node.spaceInside = space(toks_[pos_++].spaces);
            setKids(n, {x});
            x = n;
        }
        return x;
    }

    int parseUnary()
    {
        if (atOperator("-") || atOperator("+")) {
            Nesting nesting(*this);
            const Op op = peek().token.text == "-" ? Op::Negate : Op::Plus;
            const int n = make(NodeKind::Unary, op);
            tree_[n].node.spaceBefore = space(toks_[pos_++].spaces);
            const int operand = parseUnary();
            setKids(n, {operand});
            return n;
        }
        return parseIntersection();
    }

    int parseIntersection()
    {
        int left = parseRange();
        while (atIntersection()) {
            const std::string run = toks_[pos_].spaces + toks_[pos_].token.text;
            ++pos_;
            left = binary(Op::Intersect, left, parseRange(), "");
            tree_[left].node.spaceInside = space(run);
        }
        return left;
    }

    int parseRange()
    {
        int left = parsePrimary();
        while (atOperator(":")) {
            const uint32_t at = toks_[pos_].token.offset;
            const std::string sp = toks_[pos_++].spaces;
            const int right = parsePrimary();
            // A constant is no end of a range ("1.:0" would print as the rows "1:0"), nor is a
            // link's value (its item would run on over the ":" when read again).
            for (int k : {left, right}) {
                const auto kind = tree_[k].node.kind;
                if (kind == NodeKind::Number || kind == NodeKind::Text || kind == NodeKind::Boolean ||
                    kind == NodeKind::Array || kind == NodeKind::Missing || kind == NodeKind::Link)
                    fail("Unexpected \":\".", at);
            }
            left = binary(Op::Range, left, right, sp);
        }
        return left;
    }

    int32_t prefixIndex(const SheetPrefix& p)
    {
        for (std::size_t i = 0; i < f_->prefixes.size(); ++i)
            if (f_->prefixes[i] == p)
                return static_cast<int32_t>(i);
        f_->prefixes.push_back(p);
        return static_cast<int32_t>(f_->prefixes.size() - 1);
    }

    RefCoord relative(RefCoord c, int32_t origin) const
    {
        if (!c.absolute && options_.style == RefStyle::A1)
            c.value -= origin;
        return c;
    }

    struct Nesting {
        explicit Nesting(Parser& p) : p_(p)
        {
            if (++p_.depth_ > p_.options_.maxNesting)
                p_.fail("The formula is nested too deeply.", p_.peek().token.offset);
        }
        ~Nesting() { --p_.depth_; }
        Parser& p_;
    };

    int parsePrimary()
    {
        if (pos_ >= toks_.size())
            fail("The formula ends too early.", static_cast<uint32_t>(text_.size()));
        const PTok& pt = toks_[pos_];
        const Token& t = pt.token;
        const uint32_t before = space(pt.spaces);
        int n = -1;
        switch (t.kind) {
        case TokenKind::Number: {
            n = make(NodeKind::Number);
            tree_[n].node.number = numberOf(t);
            ++pos_;
            break;
        }
        case TokenKind::Text: {
            n = make(NodeKind::Text);
            tree_[n].node.index = static_cast<uint32_t>(f_->strings.size());
            f_->strings.push_back(t.text);
            ++pos_;
            break;
        }
        case TokenKind::Boolean:
            n = make(NodeKind::Boolean);
            tree_[n].node.boolean = automation::equalsNoCase(t.text, "TRUE");
            ++pos_;
            break;
        case TokenKind::Error:
            n = make(NodeKind::Error);
            tree_[n].node.error = *errorFromText(t.text);
            ++pos_;
            break;
        case TokenKind::Reference:
        case TokenKind::Name:
        case TokenKind::Link:
        case TokenKind::Structured:
            n = operand(syntax_[static_cast<std::size_t>(pt.syntax)]);
            ++pos_;
            break;
        case TokenKind::Function: {
            Nesting nesting(*this);
            n = parseFunction();
            break;
        }
        case TokenKind::OpenParen: {
            Nesting nesting(*this);
            ++pos_;
            n = make(NodeKind::Paren);
            int inner = parseComparison();
            while (at(TokenKind::Comma)) {
                const std::string sp = toks_[pos_++].spaces;
                inner = binary(Op::Union, inner, parseComparison(), sp);
            }
            if (!at(TokenKind::CloseParen))
                fail("A closing parenthesis is missing.", peek().token.offset);
            tree_[n].node.spaceInside = space(toks_[pos_++].spaces);
            setKids(n, {inner});
            break;
        }
        case TokenKind::OpenBrace:
            n = parseArray();
            break;
        default:
            fail(t.text.empty() ? "The formula ends too early." : "Unexpected \"" + t.text + "\".", t.offset);
        }
        tree_[n].node.spaceBefore = before;
        return n;
    }

    int operand(const detail::OperandSyntax& s)
    {
        if (s.kind == TokenKind::Link) {
            const int n = make(NodeKind::Link);
            tree_[n].node.index = static_cast<uint32_t>(f_->links.size());
            f_->links.push_back(s.link);
            dynamic_ = true;
            return n;
        }
        if (s.kind == TokenKind::Structured) {
            const int n = make(NodeKind::Structured);
            tree_[n].node.index = static_cast<uint32_t>(f_->structured.size());
            f_->structured.push_back(s.structured);
            return n;
        }
        const int32_t prefix = s.hasPrefix ? prefixIndex(s.prefix) : -1;
        if (s.kind == TokenKind::Name) {
            const int n = make(NodeKind::Name);
            tree_[n].node.index = static_cast<uint32_t>(f_->names.size());
            std::string name = s.name;
            if (prefix < 0)
                tree_[n].node.filePrefix = takeFilePrefix(name);
            f_->names.push_back({prefix, std::move(name)});
            return n;
        }
        RefNode r;
        r.prefix = prefix;
        r.shape = s.shape;
        r.firstRow = relative(s.firstRow, options_.row);
        r.lastRow = relative(s.lastRow, options_.row);
        r.firstColumn = relative(s.firstColumn, options_.column);
        r.lastColumn = relative(s.lastColumn, options_.column);
        // "B2:A1" is stored (and shown) as "A1:B2".
        auto position = [](const RefCoord& c, int32_t origin) { return c.absolute ? c.value : origin + c.value; };
        if (position(r.firstRow, options_.row) > position(r.lastRow, options_.row))
            std::swap(r.firstRow, r.lastRow);
        if (position(r.firstColumn, options_.column) > position(r.lastColumn, options_.column))
            std::swap(r.firstColumn, r.lastColumn);
        const int n = make(s.badRef ? NodeKind::BadRef : NodeKind::Reference);
        tree_[n].node.index = static_cast<uint32_t>(f_->references.size());
        f_->references.push_back(r);
        return n;
    }

    // With ParseOptions::filePrefixes, the prefixes that files give a name ("_xlfn.",
    // "_xlws.", "_xlpm.", in any case and any number) come off it, kept in the formula's
    // table; the result is their index there, 0 for none.
    uint32_t takeFilePrefix(std::string& name)
    {
        if (!options_.filePrefixes)
            return 0;
        std::size_t end = 0;
        auto prefixAt = [&](std::size_t at) {
            if (name.size() <= at + 6 || name[at] != '_' || name[at + 5] != '.')
                return false;
            const std::string_view p(name.data() + at + 1, 4);
            return automation::equalsNoCase(p, "xlfn") || automation::equalsNoCase(p, "xlws") ||
                   automation::equalsNoCase(p, "xlpm");
        };
        while (prefixAt(end))
            end += 6;
        if (end == 0)
            return 0;
        const std::string prefix = name.substr(0, end);
        name.erase(0, end);
        for (std::size_t i = 1; i < f_->filePrefixes.size(); ++i)
            if (f_->filePrefixes[i] == prefix)
                return static_cast<uint32_t>(i);
        f_->filePrefixes.push_back(prefix);
        return static_cast<uint32_t>(f_->filePrefixes.size() - 1);
    }

    int parseFunction()
    {
        const Token& t = toks_[pos_].token;
        const uint32_t offset = t.offset;
        const detail::OperandSyntax& s = syntax_[static_cast<std::size_t>(toks_[pos_].syntax)];
        std::string name = s.name;
        if (s.hasPrefix) {
            // A function of another book ("Book.xlsx!MyFunction("): kept as written, unknown here.
            name = t.text.substr(0, t.text.size() - 1);
        }
        ++pos_;
        const int n = make(NodeKind::Function);
        const uint32_t filePrefix = s.hasPrefix ? 0 : takeFilePrefix(name);
        tree_[n].node.filePrefix = filePrefix;
        // "_xlpm.f(...)" calls a LAMBDA a LET name holds, never a function of that name.
        const bool parameter =
            filePrefix && automation::toLower(f_->filePrefixes[filePrefix]).find("_xlpm.") != std::string::npos;
        const FunctionInfo* info = s.hasPrefix || parameter ? nullptr : functions_->find(name);
        tree_[n].node.function = info;
        tree_[n].node.index = static_cast<uint32_t>(f_->strings.size());
        f_->strings.push_back(name);
        if (info && info->isVolatile())
            volatile_ = true;
        if (info && (info->flags & fnflag::DynamicReference))
            dynamic_ = true;
        if (info && (info->flags & fnflag::ReadsHiddenRows))
            hiddenRows_ = true;
        std::vector<int> args;
        if (at(TokenKind::CloseParen)) {
            tree_[n].node.spaceInside = space(toks_[pos_++].spaces);
        } else {
            for (;;) {
                int arg;
                if (at(TokenKind::Comma) || at(TokenKind::CloseParen)) {
                    arg = make(NodeKind::Missing);
                } else {
                    arg = parseComparison();
                }
                args.push_back(arg);
                if (at(TokenKind::Comma)) {
                    attachAfter(arg, toks_[pos_++].spaces);
                    continue;
                }
                if (at(TokenKind::CloseParen)) {
                    attachAfter(arg, toks_[pos_++].spaces);
                    break;
                }
                fail("A closing parenthesis is missing.", peek().token.offset);
            }
        }
        if (args.size() > 255)
            fail("Too many arguments.", offset);
        if (info && options_.checkArgumentCounts) {
            const auto count = static_cast<int>(args.size());
            if (count < info->minArgs)
                fail("Too few arguments to " + std::string(info->name) + ".", offset);
            if (count > info->maxArgs)
                fail("Too many arguments to " + std::string(info->name) + ".", offset);
        }
        for (int a : args)
            addKid(n, a);
        return n;
    }

    void attachAfter(int node, const std::string& spaces)
    {
        if (!spaces.empty())
            tree_[node].node.spaceAfter = space(spaces);
    }

    Value arrayElement()
    {
        if (pos_ >= toks_.size())
            fail("The array constant is not closed.", static_cast<uint32_t>(text_.size()));
        bool negative = false;
        if (atOperator("-") || atOperator("+")) {
            negative = peek().token.text == "-";
            ++pos_;
            if (!at(TokenKind::Number))
                fail("An array constant holds only numbers, texts, logical values and error values.", peek().token.offset);
        }
        const Token& t = peek().token;
        ++pos_;
        switch (t.kind) {
        case TokenKind::Number: {
            const double d = numberOf(t);
            return negative ? -d : d;
        }
        case TokenKind::Text: return Value(t.text);
        case TokenKind::Boolean: return Value(automation::equalsNoCase(t.text, "TRUE"));
        case TokenKind::Error: return Value(*errorFromText(t.text));
        default: fail("An array constant holds only numbers, texts, logical values and error values.", t.offset);
        }
    }

    int parseArray()
    {
        ++pos_;  // "{"
        std::vector<std::vector<Value>> rows(1);
        for (;;) {
            rows.back().push_back(arrayElement());
            if (at(TokenKind::Comma)) {
                ++pos_;
            } else if (at(TokenKind::Semicolon)) {
                ++pos_;
                rows.emplace_back();
            } else if (at(TokenKind::CloseBrace)) {
                ++pos_;
                break;
            } else {
                fail("The array constant is not closed.", peek().token.offset);
            }
        }
        const std::size_t columns = rows[0].size();
        for (const auto& r : rows)
            if (r.size() != columns)
                fail("The rows of an array constant differ in length.", peek().token.offset);
        Array a(static_cast<int32_t>(rows.size()), static_cast<int32_t>(columns));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < columns; ++c)
                a.at(static_cast<int32_t>(r), static_cast<int32_t>(c)) = std::move(rows[r][c]);
        const int n = make(NodeKind::Array);
        tree_[n].node.index = static_cast<uint32_t>(f_->arrays.size());
        f_->arrays.push_back(std::make_shared<const Array>(std::move(a)));
        return n;
    }

    // Prefix order, without recursion: a chain of operators is as deep as it is long.
    void flatten(int root)
    {
        struct Open {
            int kid;  // the next child to write
            std::size_t at;
        };
        std::vector<Open> stack;
        auto write = [&](int t) {
            stack.push_back({tree_[t].firstKid, f_->nodes.size()});
            f_->nodes.push_back(tree_[t].node);
            f_->nodes.back().argCount = tree_[t].kidCount;
        };
        write(root);
        while (!stack.empty()) {
            const int kid = stack.back().kid;
            if (kid < 0) {
                f_->nodes[stack.back().at].span = static_cast<uint32_t>(f_->nodes.size() - stack.back().at);
                stack.pop_back();
                continue;
            }
            stack.back().kid = tree_[kid].next;
            write(kid);
        }
    }

    std::string_view text_;
    ParseOptions options_;
    const FunctionRegistry* functions_;
    std::vector<detail::OperandSyntax> syntax_;
    std::vector<PTok> toks_;
    std::string trailing_;
    PTok end_;
    std::size_t pos_ = 0;
    std::vector<TNode> tree_;
    Formula* f_ = nullptr;
    bool volatile_ = false;
    bool dynamic_ = false;
    bool hiddenRows_ = false;
    int depth_ = 0;
};

}  // namespace

ParseResult parseFormula(std::string_view text, const ParseOptions& options)
{
    ParseResult result;
    try {
        Parser p(text, options);
        result.formula = p.run();
    } catch (const SyntaxError& e) {
        result.error = e.message;
        result.errorOffset = e.offset;
    }
    return result;
}

std::shared_ptr<const Formula> parseReferenceText(std::string_view text, const ParseOptions& options)
{
    auto r = parseFormula(text, options);
    if (!r.formula)
        return nullptr;
    // A reference, a range of references, a name: nothing computed.
    for (const auto& n : r.formula->nodes) {
        const bool ok = n.kind == NodeKind::Reference || n.kind == NodeKind::Name || n.kind == NodeKind::Structured ||
                        (n.kind == NodeKind::Binary && n.op == Op::Range);
        if (!ok)
            return nullptr;
    }
    return r.formula;
}

}  // namespace xl::formula
