#pragma once
// What a view of the workbooks (a spreadsheet window) is told besides the automation
// events. Raised synchronously once the change is done (and recalculated), whatever
// EnableEvents says: a window shows what is there even while a program works with
// events switched off. A handler may read the host; it should not change it (what it
// changes is not told again).

#include "xl/fwd.h"
#include "xl/range.h"

#include <automation/event.h>

#include <string>

namespace xl {

struct ViewEvents {
    // Cells of a worksheet got other contents or formats (entered, cleared, a number
    // format or font set); the block covers them.
    automation::Event<const WorksheetPtr&, const CellRect&> cellsChanged;
    // A recalculation went over the sheet: any formula cell of it may show another value.
    automation::Event<const WorksheetPtr&> sheetCalculated;
    // Rows or columns were hidden, shown or resized, or the standard width changed.
    automation::Event<const WorksheetPtr&> layoutChanged;
    // The active sheet, the active cell or the selection changed.
    automation::Event<const SheetPtr&> selectionChanged;
    automation::Event<const SheetPtr&> sheetAdded;
    automation::Event<const SheetPtr&, const std::string&> sheetRenamed;  // (sheet, old name)
    // Before a sheet goes; the object is still readable.
    automation::Event<const SheetPtr&> sheetDeleting;
    // A sheet was hidden or shown (Visible).
    automation::Event<const SheetPtr&> sheetShownOrHidden;
    // Tracer arrows of the sheet were drawn, removed or cleared.
    automation::Event<const WorksheetPtr&> arrowsChanged;
    // A book is about to close (its close was not cancelled); its sheets go with it.
    automation::Event<const WorkbookPtr&> bookClosing;
};

}  // namespace xl
