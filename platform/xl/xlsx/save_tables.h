#pragma once
// The tables a save builds while it writes the sheets: the shared strings and the
// cell formats of the saved file.

#include "xlsx/file_source.h"

#include "xl/loader.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace xl::xlsx {

// Shared strings collected while the sheets are written.
struct StringTable {
    std::unordered_map<std::string, int32_t> index;
    std::vector<const std::string*> order;
    int64_t uses = 0;
    const std::unordered_map<std::string, std::string>* rich = nullptr;
    int32_t add(const std::string& s);
    std::string xml() const;
};

// The cell formats of the saved file: the original records where the model kept them,
// new records appended for formats the program set.
class StyleTable {
public:
    StyleTable(std::vector<CellStyle> styles, const FileSource* src, const std::string& stylesXml);

    int32_t xfOf(StyleId id);

    bool changed() const { return changed_; }
    std::string xml() const;

    // A minimal style sheet for a new book.
    static std::string fresh();

private:
    pugi::xml_node ensure(const char* name, const char* before);
    static void recount(pugi::xml_node n);
    int32_t numFmtId(const std::string& code);
    int32_t append(const CellStyle& st);

    const std::vector<CellStyle> styles_;
    const FileSource* src_;
    pugi::xml_document doc_;
    std::vector<int32_t> map_;
    bool changed_ = false;
};

}  // namespace xl::xlsx
