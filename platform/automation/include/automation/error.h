#pragma once
// Automation errors: a 32-bit error number with an optional description, as the
// error object of the automation platform carries them.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace automation {

// Error numbers of the automation runtime that the system relies on.
namespace err {
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t InvalidCall = 5;
inline constexpr int32_t SubscriptOutOfRange = 9;
inline constexpr int32_t DivisionByZero = 11;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t FileNotFound = 53;
inline constexpr int32_t PermissionDenied = 70;
inline constexpr int32_t PathNotFound = 76;
inline constexpr int32_t NoObject = 91;
inline constexpr int32_t InvalidUseOfNull = 94;
inline constexpr int32_t DuplicateKey = 457;
inline constexpr int32_t MemberNotSupported = 438;
inline constexpr int32_t ApplicationDefined = 1004;
inline constexpr int32_t ProcessorException = 65535;
}  // namespace err

// Text the automation runtime gives its own error numbers ("" for numbers it does not know).
std::string describeError(int32_t number);

class AutomationError : public std::runtime_error {
public:
    // With an empty description the runtime's own text for the number is used, if it has one.
    explicit AutomationError(int32_t number, std::string description = {}, std::string source = {});

    int32_t number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }
    const std::string& source() const noexcept { return source_; }

private:
    int32_t number_;
    std::string description_;
    std::string source_;
};

// Engine refusals are raised with their number alone; written as the unsigned
// hexadecimal numbers of the automation interface.
constexpr int32_t hresult(uint32_t code) noexcept { return static_cast<int32_t>(code); }

}  // namespace automation
