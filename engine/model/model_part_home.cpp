#include "engine/model/model_part_home.h"

#include <array>

namespace klv {

const PartHomeFields& PartHome::none()
{
    static const PartHomeFields empty;
    return empty;
}

PartHome PartHome::of(PartHomeFields fields)
{
    if (fields == none())
        return {};
    // The records given last on this thread: a drill gives each new item the home of one
    // of the few items before it. Held here until pushed out by newer ones.
    thread_local std::array<PartHome, 4> recent;
    thread_local std::size_t next = 0;
    for (const PartHome& r : recent)
        if (r.record_ && r.record_->fields == fields)
            return r;
    PartHome made(new Record(std::move(fields)));
    recent[next] = made;
    next = (next + 1) % recent.size();
    return made;
}

}  // namespace klv
