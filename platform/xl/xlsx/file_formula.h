#pragma once
// The differences between formula text as files store it and as the program shows it:
// files leave out the "=", move shared formulas by their anchor, name other books by
// the index of their external link ("[1]Prices!A1"), and prefix newer functions
// ("_xlfn.XLOOKUP"). The program names a book that is not open by its full path
// ("'/folder/[Book.xlsx]Prices'!A1") and functions by their plain names.
//
// These are lexical rewrites: string literals, array constants and structured
// references pass through untouched.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xl::xlsx {

// The master text of a shared formula, as it reads from a cell dRow rows and dCol
// columns away: relative rows and columns move, "$" parts stay; a reference that
// leaves the grid becomes #REF!.
std::string moveFormula(std::string_view text, int32_t dRow, int32_t dCol);
// The same into `out` (cleared first), which keeps its storage from call to call.
void moveFormula(std::string_view text, int32_t dRow, int32_t dCol, std::string& out);

// A linked book as formulas name it: its folder (no trailing "/") and file name.
struct LinkedBookName {
    std::string folder;
    std::string file;
};

// File form to program form: "[n]" prefixes become the book's path form; "[0]" (the
// book itself) is dropped; "_xlfn."/"_xlws." prefixes are removed. `books[n-1]` is
// the book of "[n]"; an index without a book is left as it stands.
std::string fileToProgram(std::string_view text, const std::vector<LinkedBookName>& books);

// Program form to file form: book path forms become "[n]" (books are looked up in, and
// new ones appended to, `books`; `folderOf` gives the folder of a book named without
// one, i.e. an open book); with addPrefixes, newer functions get their "_xlfn." prefix
// and LET and LAMBDA names their "_xlpm." (the table of the newer functions decides).
std::string programToFile(std::string_view text, std::vector<LinkedBookName>& books,
                          const std::function<std::string(std::string_view file)>& folderOf, bool addPrefixes = true);

// Quotes a sheet (or book-and-sheet) qualifier when it needs quotes: "Sheet1" stays,
// "My Sheet" becomes "'My Sheet'", apostrophes doubled.
std::string quoteQualifier(std::string_view qualifier);

}  // namespace xl::xlsx
