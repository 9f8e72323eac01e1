// Fuzz target: the XML of one worksheet part, in an otherwise sound workbook with a
// few shared strings.

#include "xlsx/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace xl::xlsx::fuzzing;
    auto parts = partsWith("", "sharedStrings", "sharedStrings.xml",
                           "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<si><t>a</t></si><si><t>b</t></si><si><r><t>c</t></r></si></sst>");
    parts["xl/worksheets/sheet1.xml"] = text(data, size);
    readPackage(xl::xlsx::testing::packageBytes(parts));
    return 0;
}
