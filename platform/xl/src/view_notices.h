#pragma once
// Raising the view events (xl/view_events.h) from the host's own code. Each call does
// nothing when no view listens, so the objects it would hand out are never made.

#include "src/store.h"

#include <string>

namespace xl::detail {

void notifyCellsChanged(SheetData& sheet, const CellRect& block);
void notifySheetCalculated(SheetData& sheet);
void notifyLayoutChanged(SheetData& sheet);
void notifySelectionChanged(SheetData& sheet);
void notifySheetAdded(SheetData& sheet);
void notifySheetRenamed(SheetData& sheet, const std::string& oldName);
void notifySheetDeleting(SheetData& sheet);
void notifySheetShownOrHidden(SheetData& sheet);
void notifyArrowsChanged(SheetData& sheet);
void notifyBookClosing(BookData& book);

}  // namespace xl::detail
