#include "engine/model/model_part_home.h"

namespace klv {

const PartHomeFields& PartHome::none()
{
    static const PartHomeFields empty;
    return empty;
}

// The records given last on this thread: a drill gives each new item the home of one of
// the few items before it. Held here until pushed out by newer ones.
std::array<PartHome, 4>& PartHome::recentRecords()
{
    thread_local std::array<PartHome, 4> records;
    return records;
}

PartHome PartHome::of(PartHomeFields fields)
{
    if (fields == none())
        return {};
    if (PartHome same = recent([&](const PartHomeFields& f) { return f == fields; }))
        return same;
    thread_local std::size_t next = 0;
    auto& records = recentRecords();
    PartHome made(new Record(std::move(fields)));
    records[next] = made;
    next = (next + 1) % records.size();
    return made;
}

}  // namespace klv
