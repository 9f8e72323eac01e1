#include "engine/model/linked_books.h"

#include "engine/errortrap/procedure.h"

TRK_MODULE("LinkedBooks")

namespace klv {

using automation::AutomationError;

LinkedBooks::~LinkedBooks()
{
    for (auto& e : items_)
        if (e.item)
            e.item->wipePassword();
}

void LinkedBooks::AddExisting(const LinkedBookRef& new_lb)
{
    if (!new_lb)
        throw AutomationError(automation::err::NoObject);
    items_.Add(new_lb->FullNameWithPath(), new_lb);
}

int32_t LinkedBooks::Count() const
{
    return KLV_GET("Count[Get]", items_.Count());
}

LinkedBookRef LinkedBooks::Item(const automation::Variant& vitem) const
{
    if (vitem.isString())
        return items_.Item(std::string_view(vitem.string()));
    if (vitem.isNumber())
        return items_.Item(vitem.toLong());
    throw AutomationError(automation::err::TypeMismatch);
}

void LinkedBooks::Remove(const automation::Variant& vitem)
{
    if (vitem.isString())
        items_.Remove(std::string_view(vitem.string()));
    else if (vitem.isNumber())
        items_.Remove(vitem.toLong());
    else
        throw AutomationError(automation::err::TypeMismatch);
}

std::vector<LinkedBookRef> LinkedBooks::NewEnum() const
{
    std::vector<LinkedBookRef> result;
    KLV_FUNC("NewEnum", result);
    for (const auto& e : items_)
        TRK(result.push_back(e.item));
    return result;
}

void LinkedBooks::CloseBooks()
{
    KLV_PROC("CloseBooks");
    std::vector<LinkedBookRef> members;
    TRK(members = NewEnum());
    for (const auto& m : members)
        TRK(m->CloseBook());
}

}  // namespace klv
