// Fuzz target: the shared strings part, read by a sheet whose cells use the first few.

#include "xlsx/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace xl::xlsx::fuzzing;
    const auto parts = partsWith(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>",
        "sharedStrings", "sharedStrings.xml", text(data, size));
    readPackage(xl::xlsx::testing::packageBytes(parts));
    return 0;
}
