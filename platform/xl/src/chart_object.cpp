#include "xl/chart_object.h"

#include "src/store.h"

#include "xl/chart.h"
#include "xl/workbook.h"
#include "xl/worksheet.h"

namespace xl {

using detail::raise;

ChartObject::ChartObject(std::shared_ptr<detail::ChartData> d) : d_(std::move(d)) {}

std::string ChartObject::Name() const { d_->check(); return d_->name; }
void ChartObject::setName(const std::string& name) { d_->check(); d_->name = name; }

int32_t ChartObject::Index() const
{
    d_->check();
    for (std::size_t i = 0; i < d_->host->charts.size(); ++i)
        if (d_->host->charts[i] == d_)
            return int32_t(i) + 1;
    return 0;
}

ChartPtr ChartObject::Chart() const { d_->check(); return detail::chartObject(d_.get()); }
WorksheetPtr ChartObject::Parent() const { d_->check(); return detail::worksheetObject(d_->host); }
automation::ObjectRef ChartObject::getParent() const { return Parent(); }
ApplicationPtr ChartObject::getApplication() const { d_->check(); return detail::bookObject(d_->book)->Application(); }
bool ChartObject::isAlive() const { return d_->isAlive(); }
bool ChartObject::Visible() const { d_->check(); return true; }

void ChartObject::Activate()
{
    d_->check();
    auto* book = d_->book;
    if (book->app->active != book || book->sheets[book->activeSheet].get() != d_->host)
        raise(automation::err::ApplicationDefined, "Activate method of ChartObject class failed");
    book->activeChart = d_;
    book->selectionObject = detail::chartObject(d_.get());
}

void ChartObject::Select(bool Replace)
{
    (void)Replace;
    Activate();
    d_->book->selectionObject = shared_from_this();
}

void ChartObject::Delete()
{
    d_->check();
    std::erase(d_->host->charts, d_);
    d_->alive = false;
}

}  // namespace xl
