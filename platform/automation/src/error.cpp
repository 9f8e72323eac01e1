#include "automation/error.h"

namespace automation {

std::string describeError(int32_t number)
{
    switch (number) {
    case err::InvalidCall: return "Invalid procedure call or argument";
    case err::Overflow: return "Overflow";
    case err::SubscriptOutOfRange: return "Subscript out of range";
    case err::DivisionByZero: return "Division by zero";
    case err::TypeMismatch: return "Type mismatch";
    case err::FileNotFound: return "File not found";
    case err::PermissionDenied: return "Permission denied";
    case err::PathNotFound: return "Path not found";
    case err::NoObject: return "Object variable or With block variable not set";
    case err::InvalidUseOfNull: return "Invalid use of Null";
    case err::MemberNotSupported: return "Object doesn't support this property or method";
    case err::DuplicateKey: return "This key is already associated with an element of this collection";
    case err::ApplicationDefined: return "Application-defined or object-defined error";
    default: return {};
    }
}

namespace {
std::string whatText(int32_t number, const std::string& description)
{
    return "Error " + std::to_string(number) + (description.empty() ? "" : ": " + description);
}
}  // namespace

AutomationError::AutomationError(int32_t number, std::string description, std::string source)
    : std::runtime_error(whatText(number, description.empty() ? describeError(number) : description)),
      number_(number),
      description_(description.empty() ? describeError(number) : std::move(description)),
      source_(std::move(source))
{
}

}  // namespace automation
