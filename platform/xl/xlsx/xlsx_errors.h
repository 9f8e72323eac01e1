#pragma once
// How file faults reach automation clients.

#include "crypt/file_error.h"

#include "xl/constants.h"

#include <automation/error.h>

namespace xl::xlsx {

// The program's text for a password it cannot use (raised as err::WrongPassword).
inline constexpr const char* kWrongPasswordText =
    "The password you supplied is not correct. Verify that the CAPS LOCK key is off and be sure to use the "
    "correct capitalization.";

automation::AutomationError toAutomationError(const XlsxError& e);

}  // namespace xl::xlsx
