#pragma once
// What a book keeps of the file it was read from, so that a save writes every part
// the host does not model as it was and rewrites only the modelled ones.

#include "xlsx/phonetic_reading.h"
#include "xlsx/sheet_reader.h"
#include "xlsx/workbook_content.h"
#include "xlsx/zip_package.h"

#include "xl/loader.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace xl::xlsx {

struct FileSource : BookSource {
    std::shared_ptr<const ZipPackage> package;  // the whole file, compressed, in memory
    std::string workbookPart;
    WorkbookContent content;         // the structure as read (cells are in the book)
    std::vector<PartLayout> layouts;  // by the file's sheet position
    // By the file's sheet position: the row attributes the host does not model
    // (height, outline level, row style), as written.
    std::vector<std::map<int32_t, std::string>> rowExtras;
    // Shared strings with formatting runs, by plain text: their <si> as written.
    std::unordered_map<std::string, std::string> richStrings;

    std::optional<std::string> phoneticReading(const std::string& text) const override
    {
        const auto it = richStrings.find(text);
        return it == richStrings.end() ? std::nullopt : readingOfString(it->second);
    }
};

}  // namespace xl::xlsx
