// Batches handed over are done in order on a thread of their own, however far the filling
// runs ahead; a batch never handed over is done where finish() is called, with no thread.

#include "app/xlclient/batch_thread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using kapp::BatchThread;

struct Batch {
    std::vector<int> numbers;
};

TEST(BatchThread, BatchesAreDoneInTheOrderHandedOverThenTheLastByFinish)
{
    // Held back, the thread starts on its first batch only once every batch there may be
    // is made: the filling then goes on only as batches are done.
    for (const bool heldBack : {false, true}) {
        SCOPED_TRACE(heldBack ? "the thread behind the filling" : "the thread free to keep up");
        std::mutex gate;
        std::condition_variable opened;
        bool open = !heldBack;
        std::vector<int> done;
        std::vector<std::thread::id> doneOn;
        BatchThread<Batch> thread(
            [&](Batch& b) {
                {
                    std::unique_lock lock(gate);
                    opened.wait(lock, [&] { return open; });
                }
                done.insert(done.end(), b.numbers.begin(), b.numbers.end());
                doneOn.push_back(std::this_thread::get_id());
            },
            [](Batch& b) { b.numbers.clear(); });
        int next = 0;
        for (std::size_t batch = 0; batch < 200; ++batch) {
            for (int i = 0; i < 7; ++i)
                thread.batch().numbers.push_back(next++);
            thread.handOver();
            if (batch + 2 == BatchThread<Batch>::kMostInFlight) {
                const std::lock_guard lock(gate);
                open = true;
                opened.notify_all();
            }
        }
        thread.batch().numbers.push_back(next++);
        thread.finish();
        ASSERT_EQ(done.size(), std::size_t(next));
        for (int i = 0; i < next; ++i)
            ASSERT_EQ(done[i], i);
        ASSERT_EQ(doneOn.size(), 201u);
        EXPECT_NE(doneOn.front(), std::this_thread::get_id());
        EXPECT_EQ(doneOn.back(), std::this_thread::get_id());
    }
}

TEST(BatchThread, AFewNodesNeedNoThread)
{
    std::vector<std::thread::id> doneOn;
    BatchThread<Batch> thread([&](Batch&) { doneOn.push_back(std::this_thread::get_id()); }, [](Batch&) {});
    thread.batch().numbers.push_back(1);
    thread.finish();
    EXPECT_EQ(doneOn, std::vector{std::this_thread::get_id()});
}

TEST(BatchThread, WhatTheWorkThrowsOnTheThreadIsThrownByFinish)
{
    int done = 0;
    BatchThread<Batch> thread(
        [&](Batch& b) {
            if (!b.numbers.empty() && b.numbers.front() == 3)
                throw std::runtime_error("no room");
            ++done;
        },
        [](Batch& b) { b.numbers.clear(); });
    for (int i = 0; i < 6; ++i) {
        thread.batch().numbers.push_back(i);
        thread.handOver();
    }
    EXPECT_THROW(thread.finish(), std::runtime_error);
    // Nothing after the failed batch is done: the output would have a hole.
    EXPECT_EQ(done, 3);
}

TEST(BatchThread, LeftUnfinishedItDoesWhatWasHandedOverAndDropsTheRest)
{
    std::vector<int> done;
    {
        BatchThread<Batch> thread([&](Batch& b) { done.insert(done.end(), b.numbers.begin(), b.numbers.end()); },
                                  [](Batch& b) { b.numbers.clear(); });
        for (int i = 0; i < 10; ++i) {
            thread.batch().numbers.push_back(i);
            thread.handOver();
        }
        thread.batch().numbers.push_back(10);
    }
    EXPECT_EQ(done, (std::vector{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
