#pragma once
// The option store and the texts of the program's context, as the map nodes reach them.

#include "app/automation/app_context.h"
#include "app/localisation/localisation.h"
#include "app/settings/settings.h"

#include <automation/error.h>

namespace kapp {

inline Settings& appSettings()
{
    if (!globals().settings)
        throw automation::AutomationError(automation::err::NoObject);
    return *globals().settings;
}

inline Localisation& appTexts()
{
    if (!globals().localisation)
        throw automation::AutomationError(automation::err::NoObject);
    return *globals().localisation;
}

}  // namespace kapp
