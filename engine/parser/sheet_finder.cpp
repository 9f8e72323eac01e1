#include "engine/parser/sheet_finder.h"

#include "engine/parser/host_lookup.h"

#include <automation/text.h>
#include <xl/xl.h>

namespace klv {

xl::WorksheetPtr SheetFinder::find(const xl::WorkbookPtr& book, const std::string& name)
{
    if (!book || name.empty())
        return nullptr;
    for (Found& f : found_) {
        if (f.book != book || !automation::equalsNoCase(f.name, name))
            continue;
        if (f.sheet->isAlive() && automation::equalsNoCase(f.sheet->Name(), name))
            return f.sheet;
        f = {};  // deleted, its book closed, or renamed
        break;
    }
    xl::WorksheetPtr sheet = findWorksheet(book, name);
    if (sheet) {
        found_[next_] = {book, name, sheet};
        next_ = (next_ + 1) % found_.size();
    }
    return sheet;
}

void SheetFinder::clear() { found_ = {}; }

}  // namespace klv
