#pragma once
// At start: the books that the last run saved as recovery copies when it ended after a
// processor fault are named, and the person is offered to open them.

#include "app/errortrap/recovery.h"

#include <QString>

#include <functional>
#include <vector>

namespace xlview {
class WindowSet;
}

namespace kapp {

// The question that names the recovered books and offers to open them.
QString recoveryQuestion(const std::vector<trk::RecoveredBook>& books, const QString& folder);

// Asks (by default a Yes/No message box) and opens the copies in the windows on Yes;
// returns how many were opened. Nothing is asked when there are none.
int offerRecoveredBooks(xlview::WindowSet& windows, const std::vector<trk::RecoveredBook>& books,
                        std::function<bool(const QString& question)> ask = {});

}  // namespace kapp
