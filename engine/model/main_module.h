#pragma once
// The engine context and the path helpers that every engine object shares.
//
// The context (the spreadsheet application the engine works through and the two
// lists of linked workbooks) is written only by the drill engine: it installs two
// new empty lists when it is created and the application of each start object it
// accepts. Everything else only reads it. Nothing clears it.
//
// Paths are POSIX paths: "/" separates folders of a local path and of a URL alike.
// A trailing "\" (the separator of the other platform's paths, as formulas written
// there carry it) is the one separator TrimSeparator drops.

#include <xl/constants.h>

#include <memory>
#include <string>
#include <string_view>

namespace xl {
class Application;
class Range;
}  // namespace xl

namespace klv {

class LinkedBooks;

class MainModule {
public:
    // The engine context.
    static std::shared_ptr<xl::Application> ExcelApplication();
    static void setExcelApplication(std::shared_ptr<xl::Application> app);
    // The application's reference style, A1 without one: read for every item a map
    // shows, without taking a share of the application each time.
    static xl::XlReferenceStyle referenceStyle();
    static std::shared_ptr<LinkedBooks> BooksOpened();
    static std::shared_ptr<LinkedBooks> BooksNotOpened();
    // What the drill engine does when it is created: two new empty lists for everybody.
    static void installNewBookLists();

    // The data-source text of the pivot table that contains the cell (of several,
    // the last in the sheet's order); "" when the cell lies in none.
    static std::string inpivottable(const std::shared_ptr<xl::Range>& cell);
    // A scheme of two or more letters (then letters, digits, "+", "-" or ".") and ":".
    // A drive-letter path such as C:\Data is therefore not a URL.
    static bool IsURL(std::string_view path);
    // True for an existing file or folder; false for a URL and for a \\host\share path.
    static bool FileExists(std::string_view path);
    // Drops one trailing "\"; a trailing "/" stays.
    static std::string TrimSeparator(std::string_view path, bool is_local);
    // Appends "/" unless the path ends with it already (an empty path becomes "/").
    static std::string AddSeparator(std::string_view path, bool is_local);

    // Sheet and book names are stored and looked up as they are ("O'Brien"); only
    // formula text, inside apostrophes, carries them doubled ("'O''Brien'!A1").
    static std::string undoubleApostrophes(std::string_view quoted);
    static std::string doubleApostrophes(std::string_view name);
};

}  // namespace klv
