// The application context is defined inline in its header; this unit checks that the
// header stands on its own.
#include "app/context/app_context.h"
