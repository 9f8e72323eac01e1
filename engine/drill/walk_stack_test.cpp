#include "engine/drill/walk_stack.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace klv;

namespace {

// A step of 64 KB: sixteen to a block. Counts the steps alive.
struct BigStep {
    explicit BigStep(int v, int& alive) : value(std::make_unique<int>(v)), alive(&alive) { ++alive; }
    BigStep(BigStep&& o) noexcept : value(std::move(o.value)), alive(o.alive) { ++*alive; }
    ~BigStep() { --*alive; }
    std::unique_ptr<int> value;
    int* alive;
    char room[64 * 1024 - 16];
};

}  // namespace

// Steps stay where they were pushed across many blocks, come back in order however the
// walk goes back and forth over a block's edge, and each is destroyed exactly once,
// also when the stack goes with steps still on it.
TEST(WalkStackTest, StepsStayPutAndAreDestroyedOnce)
{
    int alive = 0;
    {
        WalkStack<BigStep> stack;
        std::vector<const BigStep*> where;
        for (int i = 0; i < 40; ++i) {
            stack.push(BigStep(i, alive));
            where.push_back(&stack.back());
        }
        EXPECT_EQ(alive, 40);
        EXPECT_EQ(*stack.front().value, 0);
        for (int round = 0; round < 3; ++round) {  // back and forth over the edge at 32
            for (int i = 0; i < 9; ++i)
                stack.pop();
            for (int i = 31; i < 40; ++i)
                stack.push(BigStep(i, alive));
        }
        for (int i = 39; i >= 20; --i) {
            EXPECT_EQ(*stack.back().value, i);
            stack.pop();
        }
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(*where[i]->value, i);  // still where it was pushed
        EXPECT_EQ(&stack.front(), where[0]);
        EXPECT_EQ(&stack.back(), where[19]);
        EXPECT_EQ(stack.size(), 20u);
        EXPECT_EQ(alive, 20);
    }
    EXPECT_EQ(alive, 0);
}
