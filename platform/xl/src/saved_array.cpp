// The values a file saved for an array formula's members, held by the array.

#include "src/store.h"

#include <algorithm>
#include <numeric>

namespace xl::detail {

namespace {
uint64_t placeOf(int32_t row, int32_t col) { return (uint64_t(uint32_t(row)) << 32) | uint32_t(col); }
}  // namespace

void SavedArray::add(int32_t row, int32_t col, const formula::Value& v)
{
    rows = std::max(rows, row + 1);
    cols = std::max(cols, col + 1);
    places.push_back(placeOf(row, col));
    values.emplace_back().set(v);
}

void SavedArray::compact()
{
    if (places.empty())
        return;
    // A file lists its cells row by row; should it not, the places are put in order.
    if (!std::is_sorted(places.begin(), places.end())) {
        std::vector<uint32_t> order(places.size());
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return places[a] < places[b]; });
        std::vector<uint64_t> p(places.size());
        std::vector<CachedValue> v(values.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            p[k] = places[order[k]];
            v[k] = std::move(values[order[k]]);
        }
        places = std::move(p);
        values = std::move(v);
    }
    const uint64_t area = uint64_t(rows) * uint64_t(cols);
    if (area > 2 * uint64_t(values.size()) + 64)
        return;  // few members over a large extent: kept by their places
    std::vector<CachedValue> block(area);
    for (std::size_t k = 0; k < places.size(); ++k)
        block[std::size_t(places[k] >> 32) * std::size_t(cols) + uint32_t(places[k])] = std::move(values[k]);
    values = std::move(block);
    places.clear();
    places.shrink_to_fit();
}

formula::Value SavedArray::at(int32_t row, int32_t col) const
{
    if (row < 0 || col < 0 || row >= rows || col >= cols)
        return {};
    if (places.empty())
        return values.size() == std::size_t(rows) * std::size_t(cols)
                   ? values[std::size_t(row) * std::size_t(cols) + std::size_t(col)].get()
                   : formula::Value();
    const auto it = std::lower_bound(places.begin(), places.end(), placeOf(row, col));
    return it != places.end() && *it == placeOf(row, col) ? values[std::size_t(it - places.begin())].get()
                                                           : formula::Value();
}

}  // namespace xl::detail
