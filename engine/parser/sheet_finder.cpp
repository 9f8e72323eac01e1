#include "engine/parser/sheet_finder.h"

#include "engine/parser/host_lookup.h"

#include <automation/error.h>
#include <automation/text.h>
#include <xl/xl.h>

namespace klv {

xl::WorksheetPtr SheetFinder::find(const xl::WorkbookPtr& book, const std::string& name)
{
    if (!book || name.empty())
        return nullptr;
    // Names are compared as written first: a formula writes a sheet's name as the sheet bears it.
    auto same = [](const std::string& a, const std::string& b) { return a == b || automation::equalsNoCase(a, b); };
    for (Found& f : found_) {
        if (f.book != book || !same(f.name, name))
            continue;
        if (f.sheet->isAlive() && same(f.sheet->Name(), name))
            return f.sheet;
        f = {};  // deleted, its book closed, or renamed
        break;
    }
    xl::WorksheetPtr sheet;
    try {
        sheet = findWorksheet(book, name);
    } catch (const automation::AutomationError&) {
        return nullptr;  // a book closed: no sheet of it is found
    }
    if (sheet) {
        found_[next_] = {book, name, sheet};
        next_ = (next_ + 1) % found_.size();
    }
    return sheet;
}

void SheetFinder::clear() { found_ = {}; }

}  // namespace klv
