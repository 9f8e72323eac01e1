#include "engine/model/page_warmer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <system_error>

namespace klv {

PageWarmer::~PageWarmer()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void PageWarmer::warm(char* begin, char* end)
{
    settle();
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                return;  // no thread to be had: the owner faults its pages in itself
            }
        }
        begin_ = begin;
        end_ = end;
    }
    wake_.notify_one();
}

void PageWarmer::settle()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return begin_ == end_; });
}

void PageWarmer::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || begin_ != end_; });
        if (begin_ != end_) {
            char* const begin = begin_;
            char* const end = end_;
            lock.unlock();
            faultIn(begin, end);
            lock.lock();
            begin_ = end_ = nullptr;
            done_.notify_all();
        }
        if (stop_)
            return;
    }
}

void PageWarmer::faultIn(char* begin, char* end)
{
    if (::madvise(begin, static_cast<std::size_t>(end - begin), MADV_POPULATE_WRITE) == 0)
        return;
    // A kernel without it: a write to each page faults it in.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (char* p = begin; p < end; p += page)
        *static_cast<volatile char*>(p) = 0;
}

}  // namespace klv
