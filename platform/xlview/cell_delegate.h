#pragma once
// Paints the grid's cells straight from what the model read of the host: one look-up
// per cell, the selection in the palette's colours. Text stays inside its cell, except
// that left-aligned text runs on over the empty cells to its right, as a spreadsheet
// shows it; each cell paints the part of such a text that falls on it, so a cell
// repainted alone shows it too. The delegate draws the grid lines, leaving out those
// that such a text crosses. Editing is the standard delegate's.

#include <QFont>
#include <QStyledItemDelegate>
#include <QTableView>

namespace xlview {

class SheetModel;

class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(SheetModel& model, QTableView& view) : QStyledItemDelegate(&view), model_(model), view_(view) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Where the text that a cell shows ends, in viewport x: past its cell when it runs
    // on, else no further than the cell's right edge.
    int textEnd(int32_t row, int32_t column, const QFont& font) const;
    // The 1-based column of the text that runs on into this empty cell, or 0.
    int32_t runningInto(int32_t row, int32_t column, const QFont& font) const;
    bool merged(int32_t row, int32_t column) const;  // 1-based; one of a merged area's cells
    bool emptyAndFree(int32_t row, int32_t column) const;  // nothing in it, merged with none
    SheetModel& model_;
    QTableView& view_;
};

}  // namespace xlview
