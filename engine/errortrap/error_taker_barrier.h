#pragma once

#include "engine/errortrap/procedure.h"

namespace trk {

// Sets the count aside while an event is delivered: code that the event loop runs, in a
// nested loop too (a question box opened by a statement), is not under the statement
// that opened the loop. Its own guards count again; a fault elsewhere in it is one
// outside any trapped code.
class ErrorTakerBarrier {
public:
    ErrorTakerBarrier() : saved_(detail::errorTakers)
    {
        detail::errorTakers = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ~ErrorTakerBarrier()
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        detail::errorTakers = saved_;
    }
    ErrorTakerBarrier(const ErrorTakerBarrier&) = delete;
    ErrorTakerBarrier& operator=(const ErrorTakerBarrier&) = delete;

private:
    int32_t saved_;
};

}  // namespace trk
