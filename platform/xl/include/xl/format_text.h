#pragma once
// Texts of values as the host displays them under a number format code, for code
// outside the host that shows a value the way a cell would.

#include <cstdint>
#include <string>
#include <string_view>

namespace xl {

// The text of a number under a format code ("0.00", "m/d/yyyy", "General", ...).
std::string formatNumber(double value, std::string_view formatCode);

// The text of an error value (automation::xlerr): 2007 -> "#DIV/0!", 2042 -> "#N/A" ...
std::string_view errorText(int32_t xlErrorCode);

// The system's short date form (English): what "Short Date" gives.
inline constexpr std::string_view kShortDateCode = "m/d/yyyy";

}  // namespace xl
