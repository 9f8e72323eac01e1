#pragma once
// Reads a workbook package: first its structure (workbook, styles, shared strings,
// names, external links, charts, pivot tables, properties), then its cells, sheet
// by sheet, into a CellSink. Throws XlsxError naming the file and the fault.

#include "xlsx/sheet_reader.h"
#include "xlsx/workbook_content.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace xl::xlsx {

class ZipPackage;

class XlsxReader {
public:
    // `bookFolder` is the folder of the file, for resolving relative link paths.
    XlsxReader(const ZipPackage& pkg, std::string bookFolder);

    void readStructure();
    const WorkbookContent& content() const { return content_; }
    WorkbookContent& content() { return content_; }
    // Streams every worksheet's cells; fills the sheets' columns, protection and validation.
    void readCells(CellSink& sink);

    const std::string& workbookPart() const { return workbookPart_; }
    const std::vector<std::string>& sharedStrings() const { return sst_; }
    // Shared strings with formatting runs or phonetic text: their plain text and their
    // <si> element as written, so a save can keep the formatting.
    std::unordered_map<std::string, std::string>& richStrings() { return rich_; }
    // Per sheet position: where its top-level elements lie (worksheets only).
    const std::vector<PartLayout>& layouts() const { return layouts_; }

private:
    void readWorkbook();
    void readStyles(const std::string& part);
    void readSharedStrings(const std::string& part);
    void readExternalLink(const std::string& part);
    void readCustomProperties();
    void readSheetObjects(SheetInfo& sheet);
    void readDrawing(const std::string& drawingPart, std::vector<ChartInfo>& charts);
    void readChart(const std::string& chartPart, ChartInfo& chart);
    void readPivotTable(const std::string& part, PivotInfo& pivot);
    void readTable(const std::string& part, std::vector<TableInfoFile>& tables);
    void checkKeptParts() const;
    std::string file(const std::string& what) const;

    const ZipPackage& pkg_;
    std::string bookFolder_;
    std::string workbookPart_;
    WorkbookContent content_;
    std::vector<std::string> sst_;
    std::unordered_map<std::string, std::string> rich_;
    std::vector<PartLayout> layouts_;
    // Pivot caches by their definition part: tables on one cache share it.
    std::unordered_map<std::string, std::shared_ptr<const formula::PivotCache>> pivotCaches_;
};

// A link target as a path: "%20" decoded, "file://" dropped, "\" made "/", and a
// relative path resolved against `bookFolder`.
std::string linkTargetToPath(const std::string& target, const std::string& bookFolder);

}  // namespace xl::xlsx
