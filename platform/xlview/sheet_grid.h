#pragma once
// The grid of one worksheet: a table view over SheetModel with the file's column widths,
// the hidden rows and columns hidden, and the sheet's tracer arrows drawn over the cells.

#include "xlview/sheet_model.h"

#include <QTableView>

#include <vector>

namespace xlview {

// One tracer arrow: from a precedent (a cell, or a range drawn by its outline) to the
// dependent cell. A precedent on another sheet or in another book is drawn as a short
// arrow from a sheet mark beside the dependent.
struct TracerArrow {
    xl::CellRect precedent;
    bool offSheet = false;
    int32_t row = 0, column = 0;  // the dependent cell, 1-based
};

class SheetGrid : public QTableView {
    Q_OBJECT
public:
    explicit SheetGrid(QWidget* parent = nullptr);

    SheetModel& sheetModel() { return model_; }
    void setSheet(const xl::WorksheetPtr& sheet);
    // Column widths and hidden rows and columns as the host has them now.
    void applyLayout();
    void setArrows(std::vector<TracerArrow> arrows);
    const std::vector<TracerArrow>& arrows() const { return arrows_; }
    // Actions offered on the cell's context menu (after the grid's own).
    void setContextActions(const QList<QAction*>& actions) { contextActions_ = actions; }
    // Pixels of a column width given in characters of the standard font.
    int widthInPixels(double characters) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QRect cellRect(int32_t row, int32_t column) const;  // 1-based, in viewport coordinates
    SheetModel model_;
    std::vector<TracerArrow> arrows_;
    QList<QAction*> contextActions_;
};

}  // namespace xlview
