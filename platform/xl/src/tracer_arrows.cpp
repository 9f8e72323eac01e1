#include "xl/tracer_arrows.h"

#include "src/store.h"

namespace xl {

int32_t precedentArrowLevel(const Range& range)
{
    const auto& arrows = range.sheetData()->precedentArrows;
    auto it = arrows.find(std::make_pair(range.Row(), range.Column()));
    return it == arrows.end() ? 0 : it->second;
}

}  // namespace xl
