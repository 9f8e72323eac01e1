#pragma once
// Runs one request of the command line without any window: opens the file in a host of
// its own, finds the start cell, runs the analysis with the user's options (see
// command_line_options.h) and prints the map as it walks the drill's result (see
// request_map_walk.h). Linked books are opened as the file's links say; nothing asks
// the person anything.

#include "app/xlclient/command_line.h"

#include <xl/fwd.h>

#include <iosfwd>
#include <memory>

namespace kapp {

class OptionStore;

// How a request ends once its output is written: with the program shut down and every
// item of the drill freed, for a caller that goes on; or with the process, which leaves
// the memory to the system (freeing a big drill's items one by one takes a tenth of
// the whole request at a million cells).
enum class RequestEnd { ShutDown, EndProcess };

// `storedOptions`: where the user's options are read (never written); null for the
// user's settings file.
int runCommandLineRequest(const CommandLine& request, std::ostream& out, std::ostream& err,
                          const std::shared_ptr<OptionStore>& storedOptions = nullptr,
                          RequestEnd end = RequestEnd::ShutDown);

// The cell that REF names in the book: "Sheet!A1", "'My Sheet'!A1", "A1" (on the active
// sheet) or a defined name. Null when it names none; `why` then says what was wrong.
xl::RangePtr resolveReference(const xl::WorkbookPtr& book, const std::string& reference, std::string* why = nullptr);

}  // namespace kapp
