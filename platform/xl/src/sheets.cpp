#include "xl/sheets.h"

#include "src/calc_engine.h"
#include "src/store.h"
#include "src/view_notices.h"

#include "xl/application.h"
#include "xl/chart.h"
#include "xl/workbook.h"
#include "xl/worksheet.h"

#include <automation/text.h>

namespace xl {

using detail::raise;

Sheets::Sheets(std::shared_ptr<detail::BookData> book, Filter filter) : book_(std::move(book)), filter_(filter) {}

namespace {
bool keeps(Sheets::Filter f, const detail::SheetData& s)
{
    return f == Sheets::Filter::All || (f == Sheets::Filter::Charts) == s.isChart;
}
}  // namespace

int32_t Sheets::Count() const
{
    book_->check();
    int32_t n = 0;
    for (const auto& s : book_->sheets)
        n += keeps(filter_, *s) ? 1 : 0;
    return n;
}

const std::shared_ptr<detail::SheetData>& Sheets::at(int32_t Index) const
{
    book_->check();
    int32_t n = 0;
    for (const auto& s : book_->sheets)
        if (keeps(filter_, *s) && ++n == Index)
            return s;
    raise(automation::err::SubscriptOutOfRange);
}

const std::shared_ptr<detail::SheetData>& Sheets::named(const std::string& Name) const
{
    book_->check();
    for (const auto& s : book_->sheets)
        if (keeps(filter_, *s) && automation::equalsNoCase(s->name, Name))
            return s;
    raise(automation::err::SubscriptOutOfRange);
}

SheetPtr Sheets::Item(int32_t Index) const { return detail::sheetObject(at(Index)); }
SheetPtr Sheets::Item(const std::string& Name) const { return detail::sheetObject(named(Name)); }

SheetPtr Sheets::Item(const automation::Variant& Index) const
{
    if (Index.isString())
        return Item(Index.string());
    return Item(Index.toLong());
}

WorksheetPtr Sheets::worksheet(int32_t Index) const { return detail::worksheetObject(at(Index)); }
WorksheetPtr Sheets::worksheet(const std::string& Name) const { return detail::worksheetObject(named(Name)); }

ChartPtr Sheets::chart(const std::string& Name) const
{
    const auto& sheet = named(Name);
    return sheet->isChart ? std::static_pointer_cast<Chart>(detail::sheetObject(sheet)) : nullptr;
}

SheetPtr Sheets::Add()
{
    book_->check();
    auto s = std::make_shared<detail::SheetData>();
    s->book = book_.get();
    const bool chart = filter_ == Filter::Charts;
    const std::string stem = chart ? "Chart" : "Sheet";
    for (int n = 1;; ++n)
        if (!book_->findSheet(stem + std::to_string(n))) {
            s->name = stem + std::to_string(n);
            break;
        }
    if (chart) {
        s->isChart = true;
        s->chart = std::make_shared<detail::ChartData>();
        s->chart->book = book_.get();
        s->chart->onSheet = true;
        s->chart->sheet = s;
        s->chart->name = s->name;
    }
    const auto pos = book_->sheets.empty() ? 0 : book_->activeSheet;
    book_->sheets.insert(book_->sheets.begin() + pos, s);
    book_->activeSheet = pos;
    // Sheet numbers of the formula engine moved: dependencies are rebuilt.
    book_->app->calc->rebuildAndMark(detail::CalcEngine::hasSheetRange);
    auto added = detail::sheetObject(s.get());
    detail::notifySheetAdded(*s);
    return added;
}

WorkbookPtr Sheets::Parent() const { return detail::bookObject(book_); }
automation::ObjectRef Sheets::getParent() const { return Parent(); }
ApplicationPtr Sheets::getApplication() const { return Parent()->Application(); }
bool Sheets::isAlive() const { return book_->isAlive(); }

std::vector<SheetPtr> Sheets::items() const
{
    book_->check();
    std::vector<SheetPtr> out;
    for (const auto& s : book_->sheets)
        if (keeps(filter_, *s))
            out.push_back(detail::sheetObject(s));
    return out;
}

}  // namespace xl
