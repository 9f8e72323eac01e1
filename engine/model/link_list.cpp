#include "engine/model/link_list.h"

#include "engine/errortrap/procedure.h"

#include <xl/workbook.h>

TRK_MODULE("LinkList")

namespace klv {

void LinkList::setWorkbook(const xl::WorkbookPtr& wb)
{
    KLV_PROC("Workbook[Set]");
    TRK(Workbook_ = wb);
    trk::ignoreErrors([&] {
        if (Workbook_)
            links_ = Workbook_->LinkSources(xl::xlLinkTypeExcelLinks);
    });
}

xl::WorkbookPtr LinkList::Workbook() const
{
    return KLV_GET("Workbook[Get]", Workbook_);
}

int32_t LinkList::CountLinks() const
{
    int32_t result = 0;
    KLV_FUNC("CountLinks[Get]", result);
    TRK_IF(links_.isArray() && links_.array().dims() == 1) TRK(result = links_.array().ubound());
    return result;
}

std::string LinkList::Links(int32_t Index) const
{
    std::string result;
    KLV_FUNC("Links[Get]", result);
    TRK_IF(links_.isArray() && links_.array().dims() == 1 && Index >= links_.array().lbound() &&
           Index <= links_.array().ubound())
        TRK(result = links_.array().at(Index).toString());
    return result;
}

}  // namespace klv
