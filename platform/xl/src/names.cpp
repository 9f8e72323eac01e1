#include "xl/names.h"

#include "src/address.h"
#include "src/calc_engine.h"
#include "src/store.h"

#include "xl/name.h"
#include "xl/workbook.h"
#include "xl/worksheet.h"

#include <automation/text.h>

namespace xl {

using detail::raise;

namespace detail {
std::pair<int32_t, int32_t> activeCellOf(const BookData& book);
}

Names::Names(std::shared_ptr<detail::BookData> book, std::shared_ptr<detail::SheetData> sheet)
    : book_(std::move(book)), sheet_(std::move(sheet))
{
}

namespace {
bool keeps(const detail::NameData& n, const detail::SheetData* sheet) { return !sheet || n.localSheet == sheet; }
}  // namespace

int32_t Names::Count() const
{
    book_->check();
    int32_t n = 0;
    for (const auto& d : book_->names)
        n += keeps(*d, sheet_.get()) ? 1 : 0;
    return n;
}

NamePtr Names::Item(int32_t Index) const
{
    book_->check();
    int32_t n = 0;
    for (const auto& d : book_->names)
        if (keeps(*d, sheet_.get()) && ++n == Index)
            return detail::nameObject(d.get());
    raise(automation::err::ApplicationDefined, "Application-defined or object-defined error");
}

NamePtr Names::Item(const std::string& Name) const
{
    book_->check();
    // "Sheet1!Total" or "'My Sheet'!Total" names a sheet-level name.
    std::string name = Name;
    const detail::SheetData* local = sheet_.get();
    if (auto bang = Name.rfind('!'); bang != std::string::npos) {
        std::string sheet = Name.substr(0, bang);
        if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'')
            sheet = sheet.substr(1, sheet.size() - 2);
        local = book_->findSheet(sheet);
        if (!local)
            raise(automation::err::ApplicationDefined, "Application-defined or object-defined error");
        name = Name.substr(bang + 1);
    }
    if (auto* d = book_->findName(name, local))
        return detail::nameObject(d);
    if (!sheet_ && !local)
        for (const auto& d : book_->names)
            if (automation::equalsNoCase(d->name, name))
                return detail::nameObject(d.get());
    raise(automation::err::ApplicationDefined, "Application-defined or object-defined error");
}

NamePtr Names::Item(const automation::Variant& Index) const
{
    if (Index.isString())
        return Item(Index.string());
    return Item(Index.toLong());
}

namespace {
NamePtr addName(const std::shared_ptr<detail::BookData>& book, detail::SheetData* local, const std::string& name,
                const std::string& refersTo, bool r1c1, bool visible)
{
    book->check();
    if (name.empty() || name.find_first_of(" !'\"[]:,;()") != std::string::npos || detail::parseA1(name))
        raise(automation::err::ApplicationDefined, "The name that you entered is not valid.");
    auto [row, col] = detail::activeCellOf(*book);
    std::string text = refersTo;
    if (text.empty() || text[0] != '=')
        text = "=" + text;
    auto f = book->app->calc->compile(text, r1c1, row, col);
    detail::CalcEngine::NameChange change(*book->app->calc);
    auto* d = book->findName(name, local);
    if (!d) {
        auto n = std::make_shared<detail::NameData>();
        n->book = book.get();
        n->name = name;
        n->localSheet = local;
        book->names.push_back(n);
        d = n.get();
    }
    d->define(f);
    d->hidden = !visible;
    return detail::nameObject(d);
}
}  // namespace

NamePtr Names::Add(const std::string& Name, const std::string& RefersTo, bool Visible)
{
    return addName(book_, sheet_.get(), Name, RefersTo, false, Visible);
}

NamePtr Names::AddR1C1(const std::string& Name, const std::string& RefersToR1C1, bool Visible)
{
    return addName(book_, sheet_.get(), Name, RefersToR1C1, true, Visible);
}

bool Names::isAlive() const { return sheet_ ? sheet_->isAlive() : book_->isAlive(); }
ApplicationPtr Names::getApplication() const { return detail::applicationObject(*book_); }

automation::ObjectRef Names::getParent() const
{
    if (sheet_)
        return detail::sheetObject(sheet_.get());
    return detail::bookObject(book_);
}

std::vector<NamePtr> Names::items() const
{
    book_->check();
    std::vector<NamePtr> out;
    for (const auto& d : book_->names)
        if (keeps(*d, sheet_.get()))
            out.push_back(detail::nameObject(d.get()));
    return out;
}

}  // namespace xl
