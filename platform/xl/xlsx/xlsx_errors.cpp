#include "xlsx/xlsx_errors.h"

namespace xl::xlsx {

automation::AutomationError toAutomationError(const XlsxError& e)
{
    switch (e.kind()) {
    case XlsxError::Kind::NotFound:
        return automation::AutomationError(automation::err::FileNotFound, e.what());
    case XlsxError::Kind::NoPermission:
        return automation::AutomationError(automation::err::PermissionDenied, e.what());
    case XlsxError::Kind::WrongPassword:
        return automation::AutomationError(err::WrongPassword, std::string(kWrongPasswordText) + " (" + e.what() + ")");
    case XlsxError::Kind::Damaged:
        return automation::AutomationError(automation::err::ApplicationDefined,
                                           std::string("The file cannot be opened: ") + e.what());
    case XlsxError::Kind::Refused:
    case XlsxError::Kind::WriteFailed:
        break;
    }
    return automation::AutomationError(automation::err::ApplicationDefined, e.what());
}

}  // namespace xl::xlsx
