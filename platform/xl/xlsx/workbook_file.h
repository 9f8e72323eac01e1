#pragma once
// Workbook files on disk: the file half of Workbooks.Open and of Workbook.SaveAs,
// SaveCopyAs and Save. Errors reach the caller as automation errors (53 file not
// found, 76 path not found, 70 permission denied, 1004 with a description naming
// the file and the fault).

#include "xl/fwd.h"

#include <memory>
#include <string>

namespace xl::xlsx {

// A local path for a path or a "file:" URL; any other URL is refused (error 1004):
// this host does not fetch from the network.
std::string localPathOf(const std::string& filenameOrUrl);

// Reads the file into a new book of `books` (not yet active; no event raised).
// Nothing is left behind when the file cannot be read. An encrypted file is
// decrypted in memory with `password` (err::WrongPassword when it does not fit),
// and the book keeps a key to encrypt its saves with.
WorkbookPtr openWorkbookFile(Workbooks& books, const std::string& filename, const std::string& password = {});

// Writes the book to `filename` through a temporary file in the same folder that
// then replaces the target, so a failed save leaves the previous file as it was.
// With a key, the package is encrypted in memory and only the encrypted file is written.
void saveWorkbookFile(const Workbook& book, const std::string& filename, const std::shared_ptr<const BookKey>& key = {});

// The key a save encrypts with under `password` (derived here, once per password).
std::shared_ptr<const BookKey> keyForPassword(const std::string& password);

}  // namespace xl::xlsx
