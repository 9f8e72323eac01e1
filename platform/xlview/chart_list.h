#pragma once
// The charts of a workbook (embedded in its worksheets, and chart sheets), each with its
// series. Picking a series selects it in the host, so it can be the start of an analysis;
// a right click on a series picks it and offers the same actions as a cell's context menu.

#include <xl/fwd.h>

#include <QTreeWidget>

namespace xlview {

class ChartList : public QTreeWidget {
    Q_OBJECT
public:
    explicit ChartList(QWidget* parent = nullptr);
    // Lists every chart of the book, or (with a chart sheet) only that chart.
    void fill(const xl::WorkbookPtr& book, const xl::ChartPtr& only = nullptr);
    // Marks the series that the host has selected, if it is listed.
    void showSelected(const xl::SeriesPtr& series);
    // The width that shows every name and formula in full.
    int widthNeeded() const;
    // Actions offered on a series' context menu.
    void setContextActions(const QList<QAction*>& actions) { contextActions_ = actions; }
    const QList<QAction*>& contextActions() const { return contextActions_; }

signals:
    // The person picked a series; the window selects it in the host.
    void seriesPicked(const xl::SeriesPtr& series);
    void chartPicked(const xl::ChartPtr& chart);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QList<QAction*> contextActions_;
};

}  // namespace xlview
