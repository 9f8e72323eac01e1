#include "engine/errortrap/err_handler.h"
#include "engine/errortrap/trap.h"

#include <string>

namespace trk {

trkErrHandler& engineErrHandler()
{
    static trkErrHandler handler(ReportVariant::Engine, std::to_string(KELVORCORE_VERSION_MAJOR) + "." +
                                                            std::to_string(KELVORCORE_VERSION_MINOR) + "." +
                                                            std::to_string(KELVORCORE_VERSION_PATCH));
    return handler;
}

Trap& engineTrapObject()
{
    // The engine never traces.
    static Trap trap{
        [](int32_t number, const std::string& description, const std::string& project, const std::string& module,
           const std::string& procedure, int32_t line) {
            return engineErrHandler().HandleError(number, description, project, module, procedure, line);
        },
        [] { trkExitThread(); },
        nullptr,
        nullptr,
    };
    return trap;
}

}  // namespace trk
