// Fuzz target: a number format code compiled and a value rendered under it, in a cell
// and in a column of a given width.

#include "numfmt/column_fit.h"
#include "numfmt/number_format.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace xl::numfmt;
    // Eight bytes of value, one of settings, then the code.
    if (size < 9)
        return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    const uint8_t how = data[8];
    const std::string_view code(reinterpret_cast<const char*>(data + 9), size - 9);
    FormatOptions options;
    options.dateSystem = (how & 1) ? DateSystem::Date1904 : DateSystem::Date1900;
    const NumberFormat format(code);
    format.format(value, options);
    format.formatText(code.substr(0, 16));
    format.canDisplay(value, options);
    format.category();
    format.isDateTime();
    fitToWidth(format, Value::fromNumber(value), (how >> 1) * 0.75, options);
    fitToWidth(format, Value::fromText("text"), (how >> 1) * 0.75, options);
    return 0;
}
