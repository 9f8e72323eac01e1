#include "engine/model/model_parts.h"
#include "engine/model/model_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace klv;
using klv::test::ReportRecorder;
using klv::test::unresolvedPart;

namespace {

// Appended as new, a long list has no index until a lookup needs one.
std::shared_ptr<ModelParts> listOf(int n, bool appended = false)
{
    auto list = std::make_shared<ModelParts>();
    for (int i = 1; i <= n; ++i) {
        auto item = unresolvedPart("/data", "Book.xlsx", "Sheet1", "A" + std::to_string(i));
        if (appended)
            list->appendNew(item);
        else
            list->AddExisting(item);
    }
    return list;
}

std::vector<std::string> rest(ModelPartsCursor& cursor)
{
    std::vector<std::string> out;
    while (auto p = cursor.next())
        out.push_back(p->AddressShort());
    return out;
}

std::vector<std::string> column(int from, int to)
{
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i)
        out.push_back("A" + std::to_string(i));
    return out;
}

}  // namespace

// Whatever happens to the list after the walk has taken its second item, the walk goes
// on over the items as they stood when it began; the list itself shows the change.
TEST(ModelPartsCursorTest, WalksTheItemsAsTheyStoodWhenItBegan)
{
    ReportRecorder trap;
    struct Case {
        const char* what;
        int size;  // short lists are searched in place, long ones indexed
        std::function<void(ModelParts&)> change;
        int countAfter;
        bool appended = false;  // no index when the walk begins
    };
    const std::vector<Case> cases = {
        {"nothing", 3, [](ModelParts&) {}, 3},
        {"the first item removed", 3, [](ModelParts& l) { l.Remove(automation::Variant(int32_t{1})); }, 2},
        {"the item just taken removed", 3, [](ModelParts& l) { l.Remove(automation::Variant(int32_t{2})); }, 2},
        {"the item ahead removed", 3, [](ModelParts& l) { l.Remove(automation::Variant(int32_t{3})); }, 2},
        {"an item appended", 3,
         [](ModelParts& l) { l.AddExisting(unresolvedPart("/data", "Book.xlsx", "Sheet1", "Z9")); }, 4},
        {"a duplicate replaced at the end", 3,
         [](ModelParts& l) {
             auto second = l.Item(2);
             l.remove(*second);
             l.AddExisting(second);
         },
         3},
        {"a long list emptied", 40,
         [](ModelParts& l) {
             while (l.Count() > 0)
                 l.Remove(automation::Variant(int32_t{1}));
         },
         0},
        {"a long list indexed while walked, then emptied", 40,
         [](ModelParts& l) {
             EXPECT_EQ(l.Item("no such key"), nullptr);
             while (l.Count() > 0)
                 l.Remove(automation::Variant(int32_t{1}));
         },
         0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = listOf(c.size, c.appended);
        ModelPartsCursor cursor;
        cursor.hold(list);
        cursor.begin();
        ASSERT_EQ(cursor.next()->AddressShort(), "A1");
        ASSERT_EQ(cursor.next()->AddressShort(), "A2");
        c.change(*list);
        EXPECT_EQ(rest(cursor), column(3, c.size));
        EXPECT_EQ(list->Count(), c.countAfter);
        EXPECT_EQ(cursor.next(), nullptr);
    }
    EXPECT_TRUE(trap.reports.empty());
}

// Two walks over one list, and a walk that outlives its cursor's place in the list:
// each sees its own start, and the list forgets a walk once it is gone.
TEST(ModelPartsCursorTest, WalksOfOneListAreIndependent)
{
    ReportRecorder trap;
    auto list = listOf(4);
    auto outer = std::make_unique<ModelPartsCursor>();
    outer->hold(list);
    outer->begin();
    EXPECT_EQ(outer->next()->AddressShort(), "A1");
    {
        ModelPartsCursor inner;
        inner.hold(list);
        inner.begin();
        list->Remove(automation::Variant(int32_t{4}));
        EXPECT_EQ(rest(inner), column(1, 4));
    }
    list->Remove(automation::Variant(int32_t{1}));
    EXPECT_EQ(rest(*outer), column(2, 4));
    outer.reset();
    list->Remove(automation::Variant(int32_t{1}));  // no walk left to tell
    EXPECT_EQ(list->Count(), 1);

    ModelPartsCursor none;
    none.begin();  // nothing held: an empty walk
    EXPECT_EQ(none.next(), nullptr);
    EXPECT_TRUE(trap.reports.empty());
}

// A cursor does not keep its list alive. A list that goes while walked hands its walk the
// items ahead first, as a change does; another walk of it began with its own copy.
TEST(ModelPartsCursorTest, AListThatGoesWhileWalkedLeavesItsWalksTheirItems)
{
    ReportRecorder trap;
    auto list = listOf(3);
    ModelPartsCursor own;
    own.hold(list);
    own.begin();
    ModelPartsCursor other;
    other.hold(list);
    other.begin();
    EXPECT_EQ(other.list(), nullptr);
    EXPECT_EQ(own.next()->AddressShort(), "A1");
    list.reset();
    EXPECT_EQ(own.list(), nullptr);
    EXPECT_EQ(rest(own), column(2, 3));
    EXPECT_EQ(rest(other), column(1, 3));
    EXPECT_TRUE(trap.reports.empty());
}
