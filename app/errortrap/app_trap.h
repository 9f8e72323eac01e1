#pragma once
// kelvorapp's error trapping: its handler (the report dialog) and its tracing,
// which is always on; only the writing of the trace log depends on "/trace".

#include "engine/errortrap/guard.h"
#include "engine/errortrap/mail_link.h"
#include "engine/errortrap/procedure.h"

#include <concepts>
#include <functional>
#include <memory>

namespace trk {

class trkErrHandler;

Trap& appTrap();
trkErrHandler& appErrHandler();

// The trapping of the error-trapping module's own procedures: the program's handler,
// no tracing.
Trap& commonTrap();

// What the answer 3 does: ends the program's work, or the process after a processor
// fault (engine/errortrap/end_work.h).
[[noreturn]] void endProgram();

// The program's report is e-mailed through the host the provider gives at the moment
// of sending (none: straight to the desktop).
void useHostForMail(MailHostProvider host);

// The last catch of a slot, timer handler or client entry point of the program (see
// engine/errortrap/guard.h).
template <class F>
void appGuard(const char* module, const char* member, F&& body)
{
    lastChance(appTrap(), module, member, std::forward<F>(body));
}

// A slot or timer handler for connect(): runs the body through appGuard. The signal's
// arguments are passed on as far as the body takes them.
//
//   connect(ButtonOK, &QPushButton::clicked, this, APP_SLOT("ButtonOK_Click", [this] { ButtonOK_Click(); }));
template <class F>
auto appSlot(const char* module, const char* member, F body)
{
    return [module, member, body = std::move(body)]<class... A>(A&&... args)
        requires std::invocable<const F&, A&...>
    { appGuard(module, member, [&] { body(args...); }); };
}

}  // namespace trk

// kelvorapp's procedures (see engine/errortrap/procedure.h for the idiom).
#define APP_PROC(member) TRK_PROC_IN(::trk::appTrap(), member)
#define APP_FUNC(member, result) TRK_FUNC_IN(::trk::appTrap(), member, result)
#define APP_GET(member, ...) TRK_GET_IN(::trk::appTrap(), member, __VA_ARGS__)
// A window's slot under the program's last-chance guard, named in this file's module.
#define APP_SLOT(member, ...) ::trk::appSlot(trk_module_, member, __VA_ARGS__)
// The same for a slot that calls one method of the window: APP_METHOD_SLOT(ButtonOK_Click).
#define APP_METHOD_SLOT(method) APP_SLOT(#method, [this] { method(); })
#define APP_TRACE_ONLY(member) TRK_TRACE_ONLY_IN(::trk::appTrap(), member)
// The error-trapping module's own procedures: a tail, no tracing.
#define COMMON_PROC(member) TRK_PROC_IN(::trk::commonTrap(), member)
