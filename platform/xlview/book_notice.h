#pragma once
// What the program says about a book that it opened for its own use (a working copy):
// the name that the book's window title shows, a bar across the top of the window, and
// whether the book closes without the save question because its changes are meant to go.

#include <xl/fwd.h>

#include <QString>

#include <functional>
#include <optional>

namespace xlview {

struct BookNotice {
    QString name;                     // shown in the title in place of the book's name; empty: the name
    QString bar;                      // the bar's text; empty: no bar
    bool closesWithoutSaving = false;
};

// Asked for each window's book whenever the window shows what the host has; nothing
// for an ordinary book.
using BookNotices = std::function<std::optional<BookNotice>(const xl::WorkbookPtr& book)>;

}  // namespace xlview
