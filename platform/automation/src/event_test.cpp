#include "automation/error.h"
#include "automation/event.h"
#include "automation/object.h"

#include <gtest/gtest.h>

#include <memory>

using namespace automation;

TEST(Event, SinksAnswerThroughByReferenceArguments)
{
    Event<const std::string&, bool&> askToOpen;
    std::vector<std::string> calls;
    auto c1 = askToOpen.connect([&](const std::string& book, bool& cancel) {
        calls.push_back("first " + book);
        cancel = true;
    });
    auto c2 = askToOpen.connect([&](const std::string&, bool& cancel) {
        calls.push_back(cancel ? "second saw cancel" : "second");
        cancel = false;
    });
    bool cancel = false;
    askToOpen.raise("Prices.xlsx", cancel);
    EXPECT_FALSE(cancel);  // the last sink's answer stands
    EXPECT_EQ(calls, (std::vector<std::string>{"first Prices.xlsx", "second saw cancel"}));

    c2.disconnect();
    askToOpen.raise("x", cancel);
    EXPECT_TRUE(cancel);
}

TEST(Event, ObjectArgumentsCanBeReplacedAndErrorsReachTheRaiser)
{
    struct Thing : automation::Object {
        std::string TypeName() const override { return "Thing"; }
    };
    automation::Event<automation::ObjectRef&> e;
    auto replacement = std::make_shared<Thing>();
    auto c = e.connect([&](automation::ObjectRef& o) { o = replacement; });
    automation::ObjectRef arg;
    e.raise(arg);
    EXPECT_EQ(arg, replacement);

    Event<> failing;
    int after = 0;
    auto f1 = failing.connect([] { throw AutomationError(1004); });
    auto f2 = failing.connect([&] { ++after; });
    EXPECT_THROW(failing.raise(), AutomationError);
    EXPECT_EQ(after, 0);
}

TEST(Event, ScopedConnectionsAndDisconnectDuringRaise)
{
    Event<int> e;
    int total = 0;
    {
        ScopedConnection s = e.connect([&](int v) { total += v; });
        e.raise(1);
    }
    e.raise(10);
    EXPECT_EQ(total, 1);

    Connection second;
    auto first = e.connect([&](int) { second.disconnect(); });
    second = e.connect([&](int v) { total += v; });
    e.raise(100);  // disconnected before its turn: not called
    EXPECT_EQ(total, 1);
    EXPECT_FALSE(e.hasSinks() && second.connected());
}
