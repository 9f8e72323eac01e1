#include "engine/model/compact_text.h"

#include <array>
#include <mutex>
#include <unordered_set>

namespace klv {

const std::string& SharedText::empty_()
{
    static const std::string none;
    return none;
}

SharedText& SharedText::operator=(std::string_view text)
{
    if (text.empty()) {
        text_ = nullptr;
        return *this;
    }
    if (text_ && *text_ == text)
        return *this;
    // The texts given last on this thread: a drill gives each new item the same book, path,
    // sheet and kind as the one before, so the shared table is seldom asked.
    thread_local std::array<const std::string*, 8> recent {};
    thread_local std::size_t next = 0;
    for (const std::string* r : recent)
        if (r && *r == text) {
            text_ = r;
            return *this;
        }
    {
        static std::mutex lock;
        // Never freed: items may outlive the statics of this file.
        static auto* texts = new std::unordered_set<std::string>;
        const std::lock_guard<std::mutex> hold(lock);
        text_ = &*texts->emplace(text).first;
    }
    recent[next] = text_;
    next = (next + 1) % recent.size();
    return *this;
}

}  // namespace klv
