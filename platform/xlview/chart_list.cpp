#include "xlview/chart_list.h"

#include <xl/chart.h>
#include <xl/chart_object.h>
#include <xl/chart_objects.h>
#include <xl/series.h>
#include <xl/series_collection.h>
#include <xl/sheets.h>
#include <xl/workbook.h>
#include <xl/worksheet.h>

#include <automation/error.h>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>

namespace xlview {

namespace {
// Items keep their chart and series in these slots.
struct Held {
    xl::ChartPtr chart;
    xl::SeriesPtr series;
};
}  // namespace
}  // namespace xlview
Q_DECLARE_METATYPE(xlview::Held)

namespace xlview {

ChartList::ChartList(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName("charts");
    setColumnCount(2);
    setHeaderLabels({tr("Chart / series"), tr("Formula")});
    // The formula as wide as its text, scrolled to where the pane is too narrow for it.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    setRootIsDecorated(true);
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const auto held = item->data(0, Qt::UserRole).value<Held>();
        if (held.series)
            emit seriesPicked(held.series);
        else if (held.chart)
            emit chartPicked(held.chart);
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item || signalsBlocked())
            return;
        const auto held = item->data(0, Qt::UserRole).value<Held>();
        if (held.series)
            emit seriesPicked(held.series);
    });
}

void ChartList::fill(const xl::WorkbookPtr& book, const xl::ChartPtr& only)
{
    const QSignalBlocker quiet(this);
    clear();
    auto addChart = [this](const xl::ChartPtr& chart, const QString& label) {
        auto* top = new QTreeWidgetItem(this, {label});
        top->setData(0, Qt::UserRole, QVariant::fromValue(Held{chart, nullptr}));
        for (const auto& s : chart->SeriesCollection()->items()) {
            auto* item = new QTreeWidgetItem(top, {QString::fromStdString(s->Name()), QString::fromStdString(s->Formula())});
            item->setToolTip(1, item->text(1));  // the formula in full where the column cuts it
            item->setData(0, Qt::UserRole, QVariant::fromValue(Held{chart, s}));
        }
        top->setExpanded(true);
    };
    try {
        if (only) {
            addChart(only, QString::fromStdString(only->Name()));
        } else {
            for (const auto& sheet : book->Sheets()->items()) {
                if (auto chart = std::dynamic_pointer_cast<xl::Chart>(sheet)) {
                    addChart(chart, tr("%1 (chart sheet)").arg(QString::fromStdString(chart->Name())));
                } else if (auto ws = std::dynamic_pointer_cast<xl::Worksheet>(sheet)) {
                    for (const auto& object : ws->ChartObjects()->items())
                        addChart(object->Chart(), tr("%1 on %2").arg(QString::fromStdString(object->Name()),
                                                                     QString::fromStdString(ws->Name())));
                }
            }
        }
    } catch (const automation::AutomationError&) {
        // A chart that cannot be read is left out of the list.
    }
    // The names column as wide as its longest name or its heading, so neither is cut.
    resizeColumnToContents(0);
}

int ChartList::widthNeeded() const
{
    return header()->length() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

void ChartList::contextMenuEvent(QContextMenuEvent* event)
{
    // A click's position is the viewport's; the menu key's is the current item.
    auto* item = event->reason() == QContextMenuEvent::Keyboard ? currentItem() : itemAt(event->pos());
    const auto held = item ? item->data(0, Qt::UserRole).value<Held>() : Held{};
    if (!held.series)
        return;
    // The request runs on the series right-clicked, also when it was current already
    // and the person has selected cells since. The focus comes back here when the menu
    // closes: a grid given it back with no current cell would select one.
    setFocus(Qt::MouseFocusReason);
    {
        const QSignalBlocker quiet(this);
        setCurrentItem(item);
    }
    emit seriesPicked(held.series);
    if (contextActions_.isEmpty())
        return;
    QMenu menu(this);
    menu.addActions(contextActions_);
    menu.exec(event->globalPos());
}

void ChartList::showSelected(const xl::SeriesPtr& series)
{
    const QSignalBlocker quiet(this);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        auto* top = topLevelItem(i);
        for (int j = 0; j < top->childCount(); ++j) {
            const auto held = top->child(j)->data(0, Qt::UserRole).value<Held>();
            if (series && held.series && held.series->data() == series->data()) {
                setCurrentItem(top->child(j));
                return;
            }
        }
    }
    setCurrentItem(nullptr);
}

}  // namespace xlview
