#include "engine/model/drill_options.h"

#include <automation/error.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>

using klv::DrillOptions;

namespace {

struct Values {
    int32_t ifv, indirect, offset, lookup, match, index, sumif;
    bool blanks, zeros, dates;
};

Values read(const DrillOptions& o)
{
    return {o.ParseIf(), o.ParseIndirect(), o.ParseOffset(), o.ParseLookup(), o.ParseMatch(), o.ParseIndex(),
            o.ParseSumif(), o.ShowBlanks(), o.ShowZeros(), o.ShowDates()};
}

void expectValues(const DrillOptions& o, const Values& v)
{
    Values got = read(o);
    EXPECT_EQ(got.ifv, v.ifv);
    EXPECT_EQ(got.indirect, v.indirect);
    EXPECT_EQ(got.offset, v.offset);
    EXPECT_EQ(got.lookup, v.lookup);
    EXPECT_EQ(got.match, v.match);
    EXPECT_EQ(got.index, v.index);
    EXPECT_EQ(got.sumif, v.sumif);
    EXPECT_EQ(got.blanks, v.blanks);
    EXPECT_EQ(got.zeros, v.zeros);
    EXPECT_EQ(got.dates, v.dates);
}

const Values Normal{0, 4, 4, 0, 0, 0, 0, true, true, true};
const Values All{0, 5, 5, 0, 0, 0, 0, true, true, true};
const Values Minimal{1, 3, 3, 1, 6, 1, 1, false, false, false};

TEST(DrillOptions, NewObjectHoldsNormalPreset) { expectValues(DrillOptions{}, Normal); }

TEST(DrillOptions, PresetsWriteAllTenValuesAndEveryHolderSeesThem)
{
    auto store = std::make_shared<DrillOptions>();
    std::shared_ptr<DrillOptions> engine = store;  // a second holder of the same object

    store->ShowMinimal();
    expectValues(*engine, Minimal);
    store->ShowAll();
    expectValues(*engine, All);
    engine->ShowNormal();
    expectValues(*store, Normal);
}

TEST(DrillOptions, ModeSettersAcceptTheirSetAndRefuseTheRest)
{
    using Setter = void (DrillOptions::*)(int32_t);
    using Getter = int32_t (DrillOptions::*)() const;
    struct Case {
        const char* name;
        Setter set;
        Getter get;
        std::array<bool, 9> accepted;  // for the values -1 to 7
    };
    const bool T = true, F = false;
    const Case cases[] = {
        {"ParseIf", &DrillOptions::setParseIf, &DrillOptions::ParseIf, {F, T, T, T, F, F, F, F, F}},
        {"ParseLookup", &DrillOptions::setParseLookup, &DrillOptions::ParseLookup, {F, T, T, T, F, F, F, F, F}},
        {"ParseSumif", &DrillOptions::setParseSumif, &DrillOptions::ParseSumif, {F, T, T, T, F, F, F, F, F}},
        {"ParseIndirect", &DrillOptions::setParseIndirect, &DrillOptions::ParseIndirect, {F, F, F, F, T, T, T, F, F}},
        {"ParseOffset", &DrillOptions::setParseOffset, &DrillOptions::ParseOffset, {F, F, F, F, T, T, T, F, F}},
        {"ParseIndex", &DrillOptions::setParseIndex, &DrillOptions::ParseIndex, {F, T, T, F, F, F, F, F, F}},
        {"ParseMatch", &DrillOptions::setParseMatch, &DrillOptions::ParseMatch, {F, T, F, F, F, F, F, T, F}},
    };
    for (const Case& c : cases) {
        for (int32_t v = -1; v <= 7; ++v) {
            SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(v));
            DrillOptions o;
            int32_t before = (o.*c.get)();
            if (c.accepted[v + 1]) {
                EXPECT_NO_THROW((o.*c.set)(v));
                EXPECT_EQ((o.*c.get)(), v);
            } else {
                try {
                    (o.*c.set)(v);
                    ADD_FAILURE() << "accepted";
                } catch (const automation::AutomationError& e) {
                    EXPECT_EQ(static_cast<uint32_t>(e.number()), 0x80040004u);
                }
                EXPECT_EQ((o.*c.get)(), before);
            }
        }
    }
}

}  // namespace
