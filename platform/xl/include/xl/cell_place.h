#pragma once
// One cell known by where it stands: its sheet, row and column. It reads what a Range
// of that one cell reads (the same results, the same errors) without making a Range,
// for callers that meet cells by the million: a drill through a big model reads a
// value, a display text and a formula per cell, and a Range per read would cost an
// object and its list of areas each time. A Range is made only when asked for.
//
//   for (auto it = sheet->Range("A1:A9")->begin(), end = ...; it != end; ++it)
//       use(it.place().Value(), it.place().Text());
//
// A place holds its sheet's data alive, so that its sheet is never mistaken for a
// sheet made later at the same address; once the sheet is deleted or its book
// closed, every read raises err::ObjectDisconnected as a Range does.

#include "xl/constants.h"
#include "xl/formula_shape.h"
#include "xl/fwd.h"

#include <automation/variant.h>

#include <cstdint>
#include <memory>
#include <string>

namespace xl {

class CellPlace {
public:
    CellPlace() = default;
    CellPlace(std::shared_ptr<detail::SheetData> sheet, int32_t row, int32_t column)
        : sheet_(std::move(sheet)), row_(row), column_(column)
    {
    }
    // The range's cell when it is one cell; empty for a block or several areas.
    static CellPlace of(const Range& range);

    explicit operator bool() const { return sheet_ != nullptr; }
    // The sheet's data: with row and column, the cell's identity (the same for every
    // place and Range of the cell while the sheet lives).
    const std::shared_ptr<detail::SheetData>& sheetData() const { return sheet_; }
    int32_t row() const { return row_; }
    int32_t column() const { return column_; }
    bool operator==(const CellPlace& o) const
    {
        return sheet_ == o.sheet_ && row_ == o.row_ && column_ == o.column_;
    }

    // False once the sheet was deleted or its book closed.
    bool alive() const;

    // As Range::Value (typed: Date, Currency by the number format) and Range::Value2.
    automation::Variant Value() const;
    automation::Variant Value2() const;
    // As Range::Text: the value under its number format, fitted to the column.
    std::string Text() const;
    // Value and Text together, the cell looked up once.
    struct Contents {
        automation::Variant value;
        std::string text;
    };
    Contents contents() const;

    // Whether Text shows the cell's number in General in a column wide enough for every
    // form of it, so as the number itself: told from the value, the format and the width,
    // without rendering. False where it may show otherwise (another format, a narrow
    // column, no number).
    bool showsGeneralNumber() const;

    // As Range::HasFormula, Range::Formula and Range::FormulaR1C1 (text) and Range::formulaShape.
    bool HasFormula() const;
    std::string Formula() const;
    std::string FormulaR1C1() const;
    FormulaShape formulaShape() const;

    // As Range::Address without RelativeTo (R1C1 counts from the sheet's active cell).
    std::string Address(bool RowAbsolute = true, bool ColumnAbsolute = true, XlReferenceStyle ReferenceStyle = xlA1,
                        bool External = false) const;
    // The sheet's name, and its book's Name and Path, as the objects give them; no copy,
    // so that a caller can tell cheaply whether they changed since it last looked.
    const std::string& sheetName() const;
    const std::string& bookName() const;
    const std::string& bookPath() const;
    WorksheetPtr Worksheet() const;
    WorkbookPtr Workbook() const;

    // A one-cell Range of the place, a new object at each call.
    RangePtr range() const;

private:
    detail::SheetData& live() const;

    std::shared_ptr<detail::SheetData> sheet_;
    int32_t row_ = 0, column_ = 0;
};

}  // namespace xl
