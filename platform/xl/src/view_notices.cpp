#include "src/view_notices.h"

#include "xl/application.h"
#include "xl/workbook.h"
#include "xl/worksheet.h"

namespace xl::detail {

namespace {

// The view events of the sheet's host, or null while the sheet has none (its book is
// closing or it was deleted) or no host object.
ViewEvents* eventsOf(const BookData* book)
{
    return book && book->app && book->app->self ? &book->app->self->viewEvents : nullptr;
}

// Set while a view's handler runs: what the handler changes itself is not told again,
// so that a handler that deletes the sheet or closes the book it hears of cannot
// loop.
thread_local bool telling = false;

template <class Event, class... Args>
void raiseIfHeard(Event ViewEvents::*event, const BookData* book, Args&&... args)
{
    auto* events = eventsOf(book);
    if (!events || !(events->*event).hasSinks() || telling)
        return;
    struct Telling {
        Telling() { telling = true; }
        ~Telling() { telling = false; }
    } guard;
    (events->*event).raise(args()...);
}

}  // namespace

void notifyCellsChanged(SheetData& sheet, const CellRect& block)
{
    raiseIfHeard(&ViewEvents::cellsChanged, sheet.book, [&] { return worksheetObject(&sheet); }, [&] { return block; });
}

void notifySheetCalculated(SheetData& sheet)
{
    raiseIfHeard(&ViewEvents::sheetCalculated, sheet.book, [&] { return worksheetObject(&sheet); });
}

void notifyLayoutChanged(SheetData& sheet)
{
    raiseIfHeard(&ViewEvents::layoutChanged, sheet.book, [&] { return worksheetObject(&sheet); });
}

void notifySelectionChanged(SheetData& sheet)
{
    raiseIfHeard(&ViewEvents::selectionChanged, sheet.book, [&] { return sheetObject(&sheet); });
}

void notifySheetAdded(SheetData& sheet)
{
    raiseIfHeard(&ViewEvents::sheetAdded, sheet.book, [&] { return sheetObject(&sheet); });
}

void notifySheetRenamed(SheetData& sheet, const std::string& oldName)
{
    raiseIfHeard(&ViewEvents::sheetRenamed, sheet.book, [&] { return sheetObject(&sheet); },
                 [&]() -> const std::string& { return oldName; });
}

void notifySheetDeleting(SheetData& sheet)
{
    raiseIfHeard(&ViewEvents::sheetDeleting, sheet.book, [&] { return sheetObject(&sheet); });
}

void notifySheetShownOrHidden(SheetData& sheet)
{
    raiseIfHeard(&ViewEvents::sheetShownOrHidden, sheet.book, [&] { return sheetObject(&sheet); });
}

void notifyArrowsChanged(SheetData& sheet)
{
    raiseIfHeard(&ViewEvents::arrowsChanged, sheet.book, [&] { return worksheetObject(&sheet); });
}

void notifyBookClosing(BookData& book)
{
    raiseIfHeard(&ViewEvents::bookClosing, &book, [&] { return bookObject(&book); });
}

}  // namespace xl::detail
