#pragma once
// Shared by the .xlsx fuzz targets: reads a package from bytes as opening a file does,
// cells dropped, and builds small packages around one fuzzed part.

#include "xlsx/test_package.h"
#include "crypt/file_error.h"
#include "xlsx/xlsx_reader.h"
#include "xlsx/zip_package.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace xl::xlsx::fuzzing {

struct DroppingSink : CellSink {
    void cell(int32_t, const SheetCell&) override {}
    void row(int32_t, int32_t, bool, std::optional<double>, std::string_view) override {}
};

// Reads the whole package; a refusal (XlsxError) is an answer, anything else escapes.
inline void readPackage(std::string bytes)
{
    try {
        ZipPackage pkg(std::move(bytes), "fuzz.xlsx");
        XlsxReader reader(pkg, "/tmp");
        reader.readStructure();
        DroppingSink sink;
        reader.readCells(sink);
    } catch (const XlsxError&) {
    }
}

// A one-sheet workbook whose workbook part also relates to `part` by `relType`
// ("sharedStrings", "styles"), with `content` in it.
inline std::map<std::string, std::string> partsWith(const std::string& sheetData, const std::string& relType,
                                                    const std::string& part, std::string content)
{
    auto parts = testing::minimalParts(sheetData);
    const std::string rns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    parts["xl/_rels/workbook.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + rns + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" + rns + "/" + relType + "\" Target=\"" + part + "\"/></Relationships>";
    parts["xl/" + part] = std::move(content);
    return parts;
}

inline std::string text(const uint8_t* data, std::size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

}  // namespace xl::xlsx::fuzzing
