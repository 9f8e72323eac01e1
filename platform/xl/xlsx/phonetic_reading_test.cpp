#include "xlsx/fuzz_support.h"
#include "xlsx/phonetic_reading.h"
#include "xlsx/test_package.h"

#include "xl/application.h"
#include "xl/range.h"
#include "xl/sheets.h"
#include "xl/workbook.h"
#include "xl/workbooks.h"
#include "xl/worksheet.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace xl::xlsx {
namespace {

TEST(PhoneticReading, RunsTakeThePlaceOfTheCharactersTheyCover)
{
    struct Case {
        std::string si;
        std::optional<std::string> reading;
    };
    const std::vector<Case> cases = {
        {"<si><t>漢字です</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh><phoneticPr fontId=\"1\"/></si>", "かんじです"},
        {"<si><t>東京都</t><rPh sb=\"2\" eb=\"3\"><t>と</t></rPh><rPh sb=\"0\" eb=\"2\"><t>とうきょう</t></rPh></si>",
         "とうきょうと"},  // in any order
        {"<si><r><t>大</t></r><r><rPr><b/></rPr><t>阪</t></r><rPh sb=\"0\" eb=\"2\"><t>おおさか</t></rPh></si>", "おおさか"},
        {"<x:si><x:t>字</x:t><x:rPh sb=\"0\" eb=\"1\"><x:t>じ</x:t></x:rPh></x:si>", "じ"},  // a prefix
        {"<si><t>字</t><rPh sb=\"0\" eb=\"5\"><t>じ</t></rPh></si>", "字"},  // past the text: ignored
        {"<si><r><rPr><b/></rPr><t>bold</t></r></si>", std::nullopt},     // formatting only
        {"<si><t>broken", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readingOfString(c.si), c.reading) << c.si;
}

// A file's shared string with a reading: PHONETIC gives it, the plain text elsewhere.
TEST(PhoneticReading, PhoneticReadsTheFilesReading)
{
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("phonetic_" + std::to_string(::getpid()) + ".xlsx");
    testing::writePackage(
        path.string(),
        fuzzing::partsWith("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>",
                           "sharedStrings", "sharedStrings.xml",
                           "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>カンジ</t></rPh><phoneticPr fontId=\"1\"/></si>"
                           "<si><t>仮名</t></si></sst>"));
    auto app = Application::create();
    auto wb = app->Workbooks()->Open(path.string());
    auto ws = std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
    ws->Range("B1")->setFormula(automation::Variant("=PHONETIC(A1)"));
    ws->Range("B2")->setFormula(automation::Variant("=PHONETIC(A2)"));
    EXPECT_EQ(ws->Range("B1")->Value().toString(), "カンジ");
    EXPECT_EQ(ws->Range("B2")->Value().toString(), "仮名");
    wb->Close(false);
    fs::remove(path);
}

}  // namespace
}  // namespace xl::xlsx
