#pragma once
// kelvorapp's error trapping: its handler (the report dialog) and its tracing,
// which is always on; only the writing of the trace log depends on "/trace".

#include "engine/errortrap/procedure.h"

namespace trk {
Trap& appTrap();
}

// kelvorapp's procedures (see engine/errortrap/procedure.h for the idiom).
#define APP_PROC(member) TRK_PROC_IN(::trk::appTrap(), member)
#define APP_FUNC(member, result) TRK_FUNC_IN(::trk::appTrap(), member, result)
#define APP_TRACE_ONLY(member) TRK_TRACE_ONLY_IN(::trk::appTrap(), member)
