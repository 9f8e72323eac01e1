// Fuzz target: a whole workbook file as bytes, read as opening it does (cells dropped).

#include "xlsx/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    xl::xlsx::fuzzing::readPackage(xl::xlsx::fuzzing::text(data, size));
    return 0;
}
