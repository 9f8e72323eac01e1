#include "xlview/cell_delegate.h"

#include "xlview/sheet_model.h"

#include <QPainter>

namespace xlview {

namespace {
// Room between a cell's edges and its text.
constexpr int kTextMargin = 3;
// How many columns to the left an empty cell looks for a text running into it.
constexpr int32_t kLookBack = 64;

Qt::Alignment across(const ShownCell& cell)
{
    return cell.error ? Qt::AlignHCenter : cell.number ? Qt::AlignRight : Qt::AlignLeft;
}

QFont fontOf(const ShownCell& cell, const QFont& base)
{
    if (!cell.bold && !cell.italic)
        return base;
    QFont font = base;
    font.setBold(cell.bold);
    font.setItalic(cell.italic);
    return font;
}

bool runsOn(const ShownCell& cell)
{
    // Numbers show "####" where they do not fit; errors stand centred in their cell.
    return !cell.text.isEmpty() && across(cell) == Qt::AlignLeft;
}
}  // namespace

bool CellDelegate::merged(int32_t row, int32_t column) const
{
    return view_.rowSpan(row - 1, column - 1) > 1 || view_.columnSpan(row - 1, column - 1) > 1;
}

bool CellDelegate::emptyAndFree(int32_t row, int32_t column) const
{
    if (column > model_.columnCount())
        return false;
    return model_.shown(row, column).text.isEmpty() && !merged(row, column);
}

int CellDelegate::textEnd(int32_t row, int32_t column, const QFont& font) const
{
    const ShownCell& cell = model_.shown(row, column);
    const int left = view_.columnViewportPosition(column - 1);
    const int right = left + view_.columnWidth(column - 1) - 1;
    if (!runsOn(cell) || merged(row, column))
        return right;
    const int end = left + kTextMargin + QFontMetrics(fontOf(cell, font)).horizontalAdvance(cell.text);
    return std::max(end, right);
}

int32_t CellDelegate::runningInto(int32_t row, int32_t column, const QFont& font) const
{
    const int left = view_.columnViewportPosition(column - 1);
    for (int32_t c = column - 1; c >= 1 && c >= column - kLookBack; --c) {
        if (view_.isColumnHidden(c - 1))
            continue;
        if (!emptyAndFree(row, c))
            return runsOn(model_.shown(row, c)) && textEnd(row, c, font) > left ? c : 0;
    }
    return 0;
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int32_t row = index.row() + 1, column = index.column() + 1;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));

    // The text painted here: the cell's own, or one running into it from the left.
    const ShownCell* cell = &model_.shown(row, column);
    int32_t from = column;
    if (cell->text.isEmpty() && emptyAndFree(row, column)) {
        from = runningInto(row, column, option.font);
        cell = from ? &model_.shown(row, from) : nullptr;
    }
    // Through to the next cell when the text goes on there.
    const int32_t last = column + view_.columnSpan(index.row(), index.column()) - 1;
    int32_t next = last + 1;
    while (next <= model_.columnCount() && view_.isColumnHidden(next - 1))
        ++next;
    const bool goesOn = cell && from && runsOn(*cell) && next <= model_.columnCount() &&
                        textEnd(row, from, option.font) > option.rect.right() && emptyAndFree(row, next);

    const QColor line(static_cast<QRgb>(view_.style()->styleHint(QStyle::SH_Table_GridLineColor, &option, &view_)));
    painter->save();
    painter->setPen(line);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    if (!goesOn)
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    if (cell && !cell->text.isEmpty()) {
        painter->setFont(fontOf(*cell, option.font));
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // Inside the grid lines.
        painter->setClipRect(option.rect.adjusted(0, 0, goesOn ? 0 : -1, -1));
        QRect place = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
        if (from != column)  // placed where its own cell starts, painted over this one
            place.moveLeft(view_.columnViewportPosition(from - 1) + kTextMargin);
        painter->drawText(place, int(across(*cell) | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip),
                          cell->text);
    }
    painter->restore();
}

}  // namespace xlview
