#pragma once
// Streams a worksheet part through expat: the cells go to a CellSink one by one, the
// sheet's columns, formats, protection and validation go into its SheetInfo, and the
// byte ranges of the part's top-level elements are noted so that a save can rewrite
// the modelled ones and keep the rest of the part as it was.
//
// The part is inflated and parsed on two threads of the reader's own; the sink is
// called on the caller's thread only, in the order the file writes the cells.

#include "xlsx/workbook_content.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xl::xlsx {

class ZipPackage;

class CellSink {
public:
    virtual ~CellSink() = default;
    virtual void cell(int32_t sheet, const SheetCell& c) = 0;
    // True: followers of a shared formula get the master's text moved to them.
    virtual bool wantsMovedFormulas() const { return true; }
    // A row element; `extra` holds its attributes other than r, spans and hidden, as written.
    virtual void row(int32_t sheet, int32_t row, bool hidden, std::optional<double> height, std::string_view extra) = 0;
};

// Where the top-level elements of a worksheet part lie, in bytes.
struct PartLayout {
    struct Element {
        std::string name;  // local name
        uint64_t begin = 0, end = 0;
    };
    std::vector<Element> elements;
    uint64_t rootEnd = 0;  // where the root's end tag starts
};

struct SheetReadResult {
    PartLayout layout;
    std::string drawingRelId;
    std::vector<std::string> tableParts;
};

SheetReadResult readWorksheet(const ZipPackage& pkg, const std::string& partName, int32_t sheetIndex, SheetInfo& info,
                              const std::vector<std::string>& sharedStrings, bool date1904, CellSink& sink);

// Parses the stored date text of a t="d" cell ("2024-01-05T12:00:00") as a 1900 serial.
std::optional<double> isoDateToSerial(std::string_view text, bool date1904);

}  // namespace xl::xlsx
