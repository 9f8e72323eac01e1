// Hostile sizes: a part that inflates into one endless text is refused once the text
// passes what a cell can hold, whitespace between elements streams through, and the
// shared strings are read without holding their part.

#include "xlsx/fuzz_support.h"
#include "xlsx/test_package.h"
#include "crypt/file_error.h"
#include "xlsx/xlsx_reader.h"
#include "xlsx/zip_package.h"

#include <gtest/gtest.h>

#include <map>

namespace xl::xlsx {
namespace {

struct TextSink : CellSink {
    std::map<std::pair<int32_t, int32_t>, std::string> texts;
    void cell(int32_t, const SheetCell& c) override
    {
        texts[{c.row, c.col}] = c.hasFormula ? std::string(c.formula) : std::string(c.text);
    }
    void row(int32_t, int32_t, bool, std::optional<double>, std::string_view) override {}
};

// Reads the package; the error's message, or "" and the cells' texts in `sink`.
std::string readError(const std::map<std::string, std::string>& parts, TextSink& sink)
{
    try {
        ZipPackage pkg(testing::packageBytes(parts), "bomb.xlsx");
        XlsxReader reader(pkg, "/tmp");
        reader.readStructure();
        reader.readCells(sink);
    } catch (const XlsxError& e) {
        return e.what();
    }
    return {};
}

TEST(ReadLimits, AnEndlessTextIsRefusedAndWhitespaceBetweenElementsIsNot)
{
    const std::string endless(1'200'000, ' ');
    const std::string blanks(8'000'000, '\n');
    const std::string large(200'000, 'x');
    auto withStrings = [](const std::string& sheetData, const std::string& sst) {
        return fuzzing::partsWith(sheetData, "sharedStrings", "sharedStrings.xml",
                                  "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + sst + "</sst>");
    };
    const std::string a1s = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    struct Case {
        const char* what;
        std::map<std::string, std::string> parts;
        const char* error;  // in the message; null: reads, A1 holds `a1`
        std::string a1;
    } cases[] = {
        {"a value", testing::minimalParts("<row r=\"1\"><c r=\"A1\"><v>1" + endless + "</v></c></row>"),
         "sheet 'Sheet1' (part 'xl/worksheets/sheet1.xml') has a cell in row 1 with a text of more than 1 MB", {}},
        {"a formula", testing::minimalParts("<row r=\"7\"><c r=\"A7\"><f>1+" + endless + "</f></c></row>"),
         "has a cell in row 7 with a text of more than 1 MB", {}},
        {"an inline string",
         testing::minimalParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + endless + "</t></is></c></row>"),
         "has a cell in row 1 with a text", {}},
        {"a shared string", withStrings(a1s, "<si><t>a</t></si><si><t>" + endless + "</t></si>"),
         "part 'xl/sharedStrings.xml' holds string 2 with a text of more than 1 MB", {}},
        {"a shared string's run", withStrings(a1s, "<si><r><t>" + endless + "</t></r></si>"), "holds string 1 with", {}},
        {"blanks between rows", testing::minimalParts("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>" + blanks), nullptr, ""},
        {"blanks between strings", withStrings(a1s, "<si><t>ok</t></si>" + blanks), nullptr, "ok"},
        {"a long text", testing::minimalParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + large + "</t></is></c></row>"),
         nullptr, large},
        {"a long shared string", withStrings(a1s, "<si><t>" + large + "</t></si>"), nullptr, large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextSink sink;
        const std::string error = readError(c.parts, sink);
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(error.rfind("'bomb.xlsx': ", 0), 0u) << error;
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ((sink.texts[{1, 1}]), c.a1);
        }
    }
}

TEST(ReadLimits, SharedStringsKeepTheirTextsAndFormatting)
{
    const std::string rich = "<si><r><rPr><b/><sz val=\"11\"/></rPr><t xml:space=\"preserve\">a &amp; </t></r><r><t>b</t></r></si>";
    const std::string phonetic = "<si><t>\xE6\xBC\xA2</t><rPh sb=\"0\" eb=\"1\"><t>kan</t></rPh><phoneticPr fontId=\"1\"/></si>";
    auto parts = fuzzing::partsWith("", "sharedStrings", "sharedStrings.xml",
                                    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" uniqueCount=\"999999999\">"
                                    "<si><t>plain _x0009_tab</t></si>" + rich + phonetic + "<si/></sst>");
    ZipPackage pkg(testing::packageBytes(parts), "book.xlsx");
    XlsxReader reader(pkg, "/tmp");
    reader.readStructure();
    EXPECT_EQ(reader.sharedStrings(), (std::vector<std::string>{"plain \ttab", "a & b", "\xE6\xBC\xA2", ""}));
    EXPECT_EQ(reader.richStrings().size(), 2u);
    EXPECT_EQ(reader.richStrings()["a & b"], rich);
    EXPECT_EQ(reader.richStrings()["\xE6\xBC\xA2"], phonetic);
}

}  // namespace
}  // namespace xl::xlsx
