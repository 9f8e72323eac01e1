#include "engine/parser/sheet_finder.h"

#include "engine/parser/host_lookup.h"

#include <automation/error.h>
#include <automation/text.h>
#include <xl/xl.h>

namespace klv {

// The entry remembered for that name in the book. Names are compared as written
// first: a formula writes a sheet's name as the sheet bears it, so the letter case is
// compared only when no entry matches exactly.
SheetFinder::Found* SheetFinder::match(const xl::WorkbookPtr& book, const std::string& name)
{
    for (Found& f : found_)
        if (f.book == book && f.name == name)
            return &f;
    for (Found& f : found_)
        if (f.book == book && automation::equalsNoCase(f.name, name))
            return &f;
    return nullptr;
}

const xl::WorksheetPtr& SheetFinder::find(const xl::WorkbookPtr& book, const std::string& name)
{
    static const xl::WorksheetPtr none;
    if (!book || name.empty())
        return none;
    if (Found* hit = match(book, name)) {
        if (hit->sheet->bearsName(name))
            return hit->sheet;
        *hit = {};  // deleted, its book closed, or renamed
    }
    xl::WorksheetPtr sheet;
    try {
        sheet = findWorksheet(book, name);
    } catch (const automation::AutomationError&) {
        return none;  // a book closed: no sheet of it is found
    }
    if (!sheet)
        return none;
    Found& f = found_[next_];
    next_ = (next_ + 1) % found_.size();
    f = {book, name, std::move(sheet)};
    return f.sheet;
}

void SheetFinder::clear() { found_ = {}; }

}  // namespace klv
