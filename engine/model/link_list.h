#pragma once
// A workbook and the list of its links to other workbooks.

#include <automation/object.h>
#include <automation/variant.h>

#include <xl/fwd.h>

#include <cstdint>
#include <string>

namespace klv {

class LinkList : public automation::Object {
public:
    std::string TypeName() const override { return "LinkList"; }

    // Stores the book, then reads its links to other books; a failed read keeps the
    // list as it was and never fails the assignment.
    void setWorkbook(const xl::WorkbookPtr& wb);
    xl::WorkbookPtr Workbook() const;
    // The number of links; 0 when there are none.
    int32_t CountLinks() const;
    // The link at a position from 1; "" outside 1 to CountLinks.
    std::string Links(int32_t Index) const;

private:
    automation::Variant links_;
    xl::WorkbookPtr Workbook_;
};

}  // namespace klv
