#pragma once
// A compiled Formula back to text, as the program shows it: function names of known
// functions upper case, the user's blanks kept, references in A1 or R1C1.

#include "formula/ast.h"
#include "formula/lexer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace xl::formula {

struct PrintOptions {
    RefStyle style = RefStyle::A1;
    // The formula's cell; A1 text of relative references depends on it (one that runs
    // off the grid wraps around it, see coordinateAt).
    int32_t row = 0;
    int32_t column = 0;
    bool leadingEquals = true;
    // How to show a book the formula names. Given the book as parsed, return the form
    // to print: a file alone prints the open form "[Book.xlsx]Sheet1!A1", a folder and
    // file the closed form "'/folder/[Book.xlsx]Sheet1'!A1", an empty spec no book at
    // all (the formula's own book). Unset: books print as parsed.
    std::function<BookSpec(const BookSpec&)> book;
    // Functions and names print with the prefixes a file gave them (Node::filePrefix),
    // as a save writes them back.
    bool filePrefixes = false;
    // The file name of the formula's own book: a name of the book itself ("[0]!Rate" in a
    // file) prints as "Book.xlsx!Rate", as the program shows it. Empty: "[0]!Rate". Not
    // copied: it must outlive the call.
    std::string_view ownBook;
};

std::string printFormula(const Formula& formula, const PrintOptions& options = {});

// A reference's text, "Sheet1!$A$1:$B$2", as the program writes an address
// (quoting the sheet name where it must). sheetPrefix empty: no sheet.
std::string quoteSheetName(std::string_view sheet);
std::string a1CellText(int32_t row, int32_t column, bool rowAbsolute = true, bool columnAbsolute = true);

}  // namespace xl::formula
