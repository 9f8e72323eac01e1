#pragma once
// Workbook files on disk: the file half of Workbooks.Open and of Workbook.SaveAs,
// SaveCopyAs and Save. Errors reach the caller as automation errors (53 file not
// found, 76 path not found, 70 permission denied, 1004 with a description naming
// the file and the fault).

#include <xl/fwd.h>

#include <string>

namespace xl::xlsx {

// A local path for a path or a "file:" URL; any other URL is refused (error 1004):
// this host does not fetch from the network.
std::string localPathOf(const std::string& filenameOrUrl);

// Reads the file into a new book of `books` (not yet active; no event raised).
// Nothing is left behind when the file cannot be read.
WorkbookPtr openWorkbookFile(Workbooks& books, const std::string& filename);

// Writes the book to `filename` through a temporary file in the same folder that
// then replaces the target, so a failed save leaves the previous file as it was.
void saveWorkbookFile(const Workbook& book, const std::string& filename);

}  // namespace xl::xlsx
