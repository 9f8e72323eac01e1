#pragma once
// Worksheets found by name, remembered from one formula to the next. A drill reads the
// formulas of one sheet after another, nearly all naming the same few sheets; looking
// each reference's sheet up among all the book's sheets cost more than the reference.
//
// A remembered sheet is given again only while it is alive and still bears the name
// asked for; a sheet never moves to another book, and two sheets of a book never bear
// one name, so that is the sheet findWorksheet would give.

#include <xl/fwd.h>

#include <array>
#include <cstddef>
#include <string>

namespace klv {

class SheetFinder {
public:
    // The worksheet of that name in the book, as findWorksheet gives it, or null; null
    // also where the host refuses the question (a book closed). The reference holds
    // until the next call.
    const xl::WorksheetPtr& find(const xl::WorkbookPtr& book, const std::string& name);
    void clear();

private:
    struct Found {
        xl::WorkbookPtr book;  // held: its address is never another book's while remembered
        std::string name;
        xl::WorksheetPtr sheet;
    };
    Found* match(const xl::WorkbookPtr& book, const std::string& name);

    std::array<Found, 8> found_;
    std::size_t next_ = 0;  // the entry replaced next
};

}  // namespace klv
