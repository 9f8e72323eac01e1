#pragma once
// The reference model of the formula language: cell addresses, rectangular areas
// spanning one or more sheets, and references to books the host does not know.
// Rows, columns and sheets are 0-based throughout.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xl::formula {

inline constexpr int32_t MaxRows = 1048576;
inline constexpr int32_t MaxColumns = 16384;

// Ids the host hands out. A book id names an open book or a closed book whose
// link values the host keeps; a sheet id is the 0-based position of a worksheet in
// its book, so that a sheet range (Sheet1:Sheet3) is a range of ids.
using BookId = int32_t;
using SheetId = int32_t;
inline constexpr BookId NoBook = -1;

struct CellAddress {
    BookId book = 0;
    SheetId sheet = 0;
    int32_t row = 0;
    int32_t column = 0;
    bool operator==(const CellAddress&) const = default;
};

// A rectangle on one sheet or on each sheet of a sheet range; bounds inclusive.
struct Area {
    BookId book = 0;
    SheetId firstSheet = 0;
    SheetId lastSheet = 0;
    int32_t firstRow = 0;
    int32_t lastRow = 0;
    int32_t firstColumn = 0;
    int32_t lastColumn = 0;

    static Area cell(const CellAddress& a) { return {a.book, a.sheet, a.sheet, a.row, a.row, a.column, a.column}; }
    int32_t rows() const { return lastRow - firstRow + 1; }
    int32_t columns() const { return lastColumn - firstColumn + 1; }
    int32_t sheets() const { return lastSheet - firstSheet + 1; }
    bool isCell() const { return firstRow == lastRow && firstColumn == lastColumn && firstSheet == lastSheet; }
    bool isWholeColumns() const { return firstRow == 0 && lastRow == MaxRows - 1; }
    bool isWholeRows() const { return firstColumn == 0 && lastColumn == MaxColumns - 1; }
    CellAddress topLeft() const { return {book, firstSheet, firstRow, firstColumn}; }
    bool contains(const CellAddress& a) const
    {
        return a.book == book && a.sheet >= firstSheet && a.sheet <= lastSheet && a.row >= firstRow &&
               a.row <= lastRow && a.column >= firstColumn && a.column <= lastColumn;
    }
    bool overlaps(const Area& o) const
    {
        return o.book == book && o.firstSheet <= lastSheet && firstSheet <= o.lastSheet && o.firstRow <= lastRow &&
               firstRow <= o.lastRow && o.firstColumn <= lastColumn && firstColumn <= o.lastColumn;
    }
    bool operator==(const Area&) const = default;
};

// How a formula names another book: "[Book.xlsx]" (file only: an open book),
// "'/folder/[Book.xlsx]Sheet1'" or "'/folder/Book.xlsx'!Name" (folder and file),
// or "[1]" (the index of an external link, as .xlsx files store them).
struct BookSpec {
    std::string folder;  // without the trailing "/"; empty when the formula names none
    std::string file;
    int32_t index = 0;   // the [n] form; 0 when the book is named
    bool empty() const { return folder.empty() && file.empty() && index == 0; }
    bool operator==(const BookSpec&) const = default;
};

// A reference into a book the host could not resolve: kept so that callers can
// report and follow it; reading it gives #REF!.
struct UnresolvedReference {
    BookSpec book;
    std::string firstSheet;  // empty for a book-level name
    std::string lastSheet;   // empty unless a sheet range
    std::string name;        // a defined name ("Book.xlsx!Name"), else empty
    Area area;               // the rectangle (book and sheets unused) when name is empty
    bool operator==(const UnresolvedReference&) const = default;
};

// One or more areas (a union "(A1,B2:C3)" has several), plus at most one
// unresolved external part. The first area is stored inline: a plain reference
// costs no allocation beyond the value that holds it.
class Reference {
public:
    Reference() = default;
    explicit Reference(const Area& a) : first_(a), count_(1) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0 && !unresolved_; }
    const Area& operator[](std::size_t i) const { return i == 0 ? first_ : more_[i - 1]; }
    const Area& front() const { return first_; }
    void add(const Area& a)
    {
        if (count_ == 0)
            first_ = a;
        else
            more_.push_back(a);
        ++count_;
    }

    const std::shared_ptr<const UnresolvedReference>& unresolved() const { return unresolved_; }
    void setUnresolved(std::shared_ptr<const UnresolvedReference> u) { unresolved_ = std::move(u); }

    bool operator==(const Reference& o) const
    {
        if (count_ != o.count_ || (unresolved_ == nullptr) != (o.unresolved_ == nullptr))
            return false;
        for (std::size_t i = 0; i < count_; ++i)
            if (!((*this)[i] == o[i]))
                return false;
        return !unresolved_ || *unresolved_ == *o.unresolved_;
    }

private:
    Area first_{};
    std::vector<Area> more_;
    std::size_t count_ = 0;
    std::shared_ptr<const UnresolvedReference> unresolved_;
};

// A1 column letters: 0 -> "A", 25 -> "Z", 26 -> "AA". Empty for a column out of the grid.
std::string columnLetters(int32_t column);
// The same written at `out` (room for three letters); returns the end of what it wrote.
char* putColumnLetters(char* out, int32_t column);

}  // namespace xl::formula
