#include "xlsx/xlsx_errors.h"

#include <automation/text.h>

namespace xl::xlsx {

automation::AutomationError toAutomationError(const XlsxError& e)
{
    // Names from the file or the folder may hold any bytes: the message shows none raw.
    const std::string what = automation::toValidUtf8(e.what());
    switch (e.kind()) {
    case XlsxError::Kind::NotFound:
        return automation::AutomationError(automation::err::FileNotFound, what);
    case XlsxError::Kind::NoPermission:
        return automation::AutomationError(automation::err::PermissionDenied, what);
    case XlsxError::Kind::WrongPassword:
        return automation::AutomationError(err::WrongPassword, std::string(kWrongPasswordText) + " (" + what + ")");
    case XlsxError::Kind::Damaged:
        return automation::AutomationError(automation::err::ApplicationDefined,
                                           std::string("The file cannot be opened: ") + what);
    case XlsxError::Kind::Refused:
    case XlsxError::Kind::WriteFailed:
        break;
    }
    return automation::AutomationError(automation::err::ApplicationDefined, what);
}

}  // namespace xl::xlsx
