#include "app/errortrap/app_trap.h"

#include "app/errortrap/trk_common.h"
#include "engine/errortrap/end_work.h"
#include "engine/errortrap/err_handler.h"

#include <string>

namespace trk {

namespace {

int32_t handleError(int32_t number, const std::string& description, const std::string& project,
                    const std::string& module, const std::string& procedure, int32_t line)
{
    return appErrHandler().HandleError(number, description, project, module, procedure, line);
}

void traceIn(const char* module, const char* member)
{
    if (trkOptions::TraceProcedures)
        trkTraceIn(module, member);
}

void traceOut()
{
    if (trkOptions::TraceProcedures)
        trkTraceOut();
}

}  // namespace

trkErrHandler& appErrHandler()
{
    static trkErrHandler handler(ReportVariant::Program, std::to_string(KELVORAPP_VERSION_MAJOR) + "." +
                                                             std::to_string(KELVORAPP_VERSION_MINOR) + "." +
                                                             std::to_string(KELVORAPP_VERSION_PATCH));
    return handler;
}

void endProgram() { endWork(); }

Trap& appTrap()
{
    static Trap trap{handleError, [] { endProgram(); }, traceIn, traceOut};
    return trap;
}

Trap& commonTrap()
{
    static Trap trap{handleError, [] { endProgram(); }, nullptr, nullptr};
    return trap;
}

void useHostForMail(MailHostProvider host)
{
    appErrHandler().setMailHostProvider(std::move(host));
}

}  // namespace trk
