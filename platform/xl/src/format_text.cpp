#include "xl/format_text.h"

#include "numfmt/number_format.h"

namespace xl {

std::string formatNumber(double value, std::string_view formatCode) { return numfmt::formatNumber(value, formatCode); }

std::string_view errorText(int32_t xlErrorCode) { return numfmt::errorText(xlErrorCode); }

}  // namespace xl
