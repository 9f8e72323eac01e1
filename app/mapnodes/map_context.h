#pragma once
// The option store and the texts of the program's context, as the map nodes reach them.

#include "app/context/app_context.h"
#include "app/localisation/localisation.h"
#include "app/settings/settings.h"

#include <automation/error.h>

namespace kapp {

inline Settings& appSettings()
{
    if (!globals().AppSettings)
        throw automation::AutomationError(automation::err::NoObject);
    return *globals().AppSettings;
}

inline Localisation& appTexts()
{
    if (!globals().AppTexts)
        throw automation::AutomationError(automation::err::NoObject);
    return *globals().AppTexts;
}

}  // namespace kapp
