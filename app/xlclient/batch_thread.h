#pragma once
// Work on batches filled on one thread and done, in the order handed over, on a thread of
// its own: the map's printing takes down each node and goes on while the lines of the
// nodes before are made and written. The thread starts with the first batch handed over,
// so a batch that is never full (a map of a few nodes) is done on the calling thread,
// with no thread at all. Only the batches cross between the threads.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kapp {

template <class Batch>
class BatchThread {
public:
    // `work` is done on each batch in turn; `clear` readies a done batch to be filled again.
    BatchThread(std::function<void(Batch&)> work, std::function<void(Batch&)> clear)
        : work_(std::move(work)), clear_(std::move(clear)), filling_(std::make_unique<Batch>())
    {
    }
    // Does the batches handed over; the one being filled is dropped.
    ~BatchThread()
    {
        if (!thread_.joinable())
            return;
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    BatchThread(const BatchThread&) = delete;
    BatchThread& operator=(const BatchThread&) = delete;

    // Batches in being at most: the one filled and those handed over or done. The filling
    // waits for a done batch beyond that, so it runs no further ahead of the thread.
    static constexpr std::size_t kMostInFlight = 4;

    // The batch being filled.
    Batch& batch() { return *filling_; }
    // The batch filled goes to the thread; an empty one is filled next.
    void handOver()
    {
        std::unique_lock lock(mutex_);
        handed_.push_back(std::move(filling_));
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        changed_.notify_all();
        if (done_.empty() && made_ < kMostInFlight) {
            ++made_;
            lock.unlock();
            filling_ = std::make_unique<Batch>();
            return;
        }
        changed_.wait(lock, [this] { return !done_.empty(); });
        filling_ = std::move(done_.back());
        done_.pop_back();
        lock.unlock();
        clear_(*filling_);
    }
    // Does the batch being filled after every batch handed over, and returns when all are
    // done; rethrows what the work threw on the thread.
    void finish()
    {
        if (thread_.joinable()) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return handed_.empty() && !working_; });
            if (failure_)
                std::rethrow_exception(std::exchange(failure_, nullptr));
        }
        work_(*filling_);
        clear_(*filling_);
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !handed_.empty() || ending_; });
            if (handed_.empty())
                return;
            std::unique_ptr<Batch> next = std::move(handed_.front());
            handed_.pop_front();
            working_ = true;
            lock.unlock();
            try {
                if (!failure_)
                    work_(*next);
            } catch (...) {
                failure_ = std::current_exception();
            }
            lock.lock();
            working_ = false;
            done_.push_back(std::move(next));
            changed_.notify_all();
        }
    }

    std::function<void(Batch&)> work_;
    std::function<void(Batch&)> clear_;
    std::unique_ptr<Batch> filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> handed_;  // to be done, in order
    std::vector<std::unique_ptr<Batch>> done_;   // done, to be filled again
    std::size_t made_ = 1;
    bool working_ = false;
    bool ending_ = false;
    std::exception_ptr failure_;  // the work's, kept for finish()
    std::thread thread_;
};

}  // namespace kapp
