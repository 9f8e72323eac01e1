#pragma once
// Test helpers of the parser: a host with a book of two sheets, the shared options,
// a parser whose events are answered by a small stand-in for the drill engine, and
// precedent lists written as short texts.

#include "engine/model/model_test_support.h"
#include "engine/parser/parser.h"
#include "engine/parser/parser_impl.h"

#include <xl/xl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace klv::test {

// "Sheet1!A1" for a cell of the test's own book, "[Other.xlsx]Sheet1!A1" for one of
// another book, the name's text for a name, the link text for a link.
inline std::string label(ModelPart& p, const std::string& ownBook)
{
    std::string s;
    if (p.ObjectType() != "!LINK" && p.WorkBookName() != ownBook)
        s += "[" + p.WorkBookName() + "]";
    if (p.ObjectType() == "Range" && !p.WorkSheetName().empty())
        s += p.WorkSheetName() + "!";
    return s + p.AddressShort();
}

inline std::string labels(const std::shared_ptr<ModelParts>& parts, const std::string& ownBook)
{
    if (!parts)
        return "(none)";
    std::string s;
    for (const auto& p : *parts)
        s += (s.empty() ? "" : " ") + label(*p, ownBook);
    return s;
}

// The drill engine as far as the parser's events go: unresolved parts of an open
// book are resolved in place, and what was raised is recorded.
class EventDouble {
public:
    explicit EventDouble(Parser& parser)
    {
        unknown_ = parser.UnknownObjectFound.connect(
            [this](std::shared_ptr<ModelPart>& part, std::shared_ptr<ModelParts>& list, int32_t& fatal) {
                unknowns.push_back(part->AddressShort());
                fatal = fatalAnswer;
                if (resolve)
                    resolve(part, list);
            });
        link_ = parser.ParserFoundDDEOLELink.connect(
            [this](const std::string& app, const std::string& doc, const std::string& item,
                   std::shared_ptr<ModelPart>& part) { links.push_back(app + "|" + doc + "!" + item + "=" + part->AddressShort()); });
    }
    std::vector<std::string> unknowns;
    std::vector<std::string> links;
    int32_t fatalAnswer = 0;
    std::function<void(std::shared_ptr<ModelPart>&, std::shared_ptr<ModelParts>&)> resolve;

private:
    automation::ScopedConnection unknown_, link_;
};

class ParserTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        sheet2 = addSheet();
        options = std::make_shared<DrillOptions>();
        parser = std::make_shared<Parser>();
        parser->setParseOptions(options);
        events = std::make_unique<EventDouble>(*parser);
    }
    void TearDown() override
    {
        events.reset();
        HostTest::TearDown();
    }

    ParserImpl& impl() { return ParserImpl::of(*parser); }
    // A cell of Sheet1 given a formula (or a constant), then parsed.
    std::shared_ptr<ModelPart> parsed(const std::string& formula, const std::string& at = "Z100")
    {
        cell(at)->setFormula(formula);
        auto part = rangePart(at);
        parser->Parse(part);
        return part;
    }
    std::string precedents(const std::string& formula, const std::string& at = "Z100")
    {
        return labels(parsed(formula, at)->DirectPrecedents(), book->Name());
    }
    // The classified tokens of a formula as "text:KIND" pairs, read where Z100 of Sheet1 stands.
    std::string kinds(const std::string& formula)
    {
        impl().bind(rangePart("Z100"));
        std::string s;
        const FormulaTokens tokens = impl().split_formula(formula);
        for (const auto& t : tokens.items())
            s += (s.empty() ? "" : " ") + t.text + ":" + t.kind;
        return s;
    }
    void set(const std::string& a1, const automation::Variant& v, const xl::WorksheetPtr& ws = nullptr)
    {
        (ws ? ws : sheet)->Range(a1)->setValue(v);
    }

    xl::WorksheetPtr sheet2;
    std::shared_ptr<DrillOptions> options;
    std::shared_ptr<Parser> parser;
    std::unique_ptr<EventDouble> events;
};

}  // namespace klv::test
