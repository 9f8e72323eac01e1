#include "engine/errortrap/trap.h"

#include <cstdlib>

namespace trk {

Trap& engineTrap()
{
    static Trap trap{
        // Until the report dialog answers, an unexpected engine error ends the program.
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
