#include "app/errortrap/app_trap.h"

#include <cstdlib>

namespace trk {

Trap& appTrap()
{
    static Trap trap{
        [](int32_t, const std::string&, const std::string&, const std::string&, const std::string&, int32_t) {
            return int32_t{EndProgram};
        },
        [] { std::_Exit(1); },
        nullptr,
        nullptr,
    };
    return trap;
}

}  // namespace trk
