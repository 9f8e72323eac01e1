// Fuzz target: the styles part, read by a sheet whose cells use the first few formats.

#include "xlsx/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace xl::xlsx::fuzzing;
    const auto parts = partsWith("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1.5</v></c><c r=\"B1\" s=\"2\"><v>45000</v></c></row>",
                                 "styles", "styles.xml", text(data, size));
    readPackage(xl::xlsx::testing::packageBytes(parts));
    return 0;
}
