#pragma once
// Faults fresh memory in ahead of its first use, on a helper thread. The kernel clears a
// page of fresh memory when it is first touched, which on some hosts costs as much as the
// drill's own work with that memory: the item arena asks for the huge page after the one
// it is filling, so that the clearing runs beside the drill instead of in it.
//
// One range at a time, and nothing else shared with the thread: the owner hands out no
// memory of a range while it is being faulted in (settle), and keeps it mapped until then.

#include <condition_variable>
#include <mutex>
#include <thread>

namespace klv {

class PageWarmer {
public:
    PageWarmer() = default;
    ~PageWarmer();  // stops the thread once the range in hand is done
    PageWarmer(const PageWarmer&) = delete;
    PageWarmer& operator=(const PageWarmer&) = delete;

    // Has [begin, end) faulted in, writable, after the range asked for before. Its pages
    // must be untouched: where the kernel cannot fault in ahead, the warmer writes a zero
    // to each of them, as fresh memory already holds. Without a thread to be had, nothing
    // is done: the owner's first touches fault the pages in, as without a warmer.
    void warm(char* begin, char* end);
    // Waits until the range asked for is done.
    void settle();

private:
    void run();
    static void faultIn(char* begin, char* end);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    char* begin_ = nullptr;  // the range asked for, until done
    char* end_ = nullptr;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace klv
