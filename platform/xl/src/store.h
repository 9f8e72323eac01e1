#pragma once
// The host's internal state: books, sheets and their cell stores, names, charts,
// pivot tables. Public objects are thin views that hold a shared reference to one
// of these records; a record whose book was closed (or which was deleted) is marked
// dead and every view of it raises err::ObjectDisconnected.
//
// Cells live in one multi_type_vector per column (numbers, texts, Booleans, error
// codes and formula cells in typed blocks); row and column attributes in
// flat_segment_trees.

#include "xl/constants.h"
#include "xl/fwd.h"
#include "xl/loader.h"
#include "xl/message_hold.h"
#include "xl/range.h"

#include "formula/ast.h"
#include "formula/pivot_model.h"
#include "formula/value.h"

#include <automation/collection.h>
#include <automation/error.h>
#include <automation/variant.h>

#include <mdds/flat_segment_tree.hpp>
#include <mdds/multi_type_vector.hpp>
#include <mdds/multi_type_vector/custom_func1.hpp>
#include <mdds/multi_type_vector/macro.hpp>

#include <cstdint>
#include <sys/types.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace xl::detail {

struct SheetData;
struct BookData;
struct AppData;

// A formula cell's last result, compact: texts are held by pointer.
struct CachedValue {
    enum Kind : uint8_t { Empty, Number, Text, Boolean, Error };
    CachedValue() = default;
    CachedValue(const CachedValue& o) { *this = o; }
    CachedValue(CachedValue&& o) noexcept : kind(o.kind), number(o.number) { o.kind = Empty; }
    CachedValue& operator=(const CachedValue& o);
    ~CachedValue() { reset(); }
    void reset();
    void set(const formula::Value& v);  // arrays give their top left, references #VALUE!
    formula::Value get() const;
    bool sameAs(const formula::Value& v) const;

    Kind kind = Empty;
    union {
        double number = 0;
        bool boolean;
        int32_t error;
        std::string* text;
    };
};

// The values a file saved for the members of an array formula (its cells other than the
// top-left one), which they show until the formula is computed: one block per array,
// row by row from the top-left cell to the last member saved, or, where the members
// saved are few for such a block, those members alone by their places.
struct SavedArray {
    // While loading: the member `row`, `col` cells from the top-left cell saved `v`.
    void add(int32_t row, int32_t col, const formula::Value& v);
    // Loading is over: the members go into one block where that costs little more.
    void compact();
    // The value saved for the member `row`, `col` cells from the top-left cell; Empty
    // when the file saved none.
    formula::Value at(int32_t row, int32_t col) const;

    int32_t rows = 0, cols = 0;     // the members' extent
    std::vector<uint64_t> places;    // row << 32 | col of each value; empty for the block
    std::vector<CachedValue> values;
};

// One cell that holds a formula. Cells with the same R1C1 text share one compiled Formula.
// Kept small: what it reads is not stored but worked out again from the formula when
// its listeners are removed (any change that could alter that answer, a name or a sheet
// changing, rebuilds every listener).
struct FormulaCell {
    std::shared_ptr<const formula::Formula> formula;
    SheetData* sheet = nullptr;
    int32_t row = 0, col = 0;  // 1-based
    CachedValue value;
    uint32_t pending = 0;  // precedents still to calculate in a recalculation
    bool dirty : 1 = false;
    bool calculating : 1 = false;
    bool isVolatile : 1 = false;
    bool registered : 1 = false;   // its listeners are in place
    bool arrayTop : 1 = false;     // the top-left cell of an array formula (block in SheetData::arrays)
};

inline constexpr mdds::mtv::element_t formula_element_type = mdds::mtv::element_type_user_start;
using formula_block = mdds::mtv::noncopyable_managed_element_block<formula_element_type, FormulaCell>;
MDDS_MTV_DEFINE_ELEMENT_CALLBACKS_PTR(FormulaCell, formula_element_type, nullptr, formula_block)

using ColumnCells = mdds::multi_type_vector<mdds::mtv::custom_block_func1<formula_block>>;
using number_block = mdds::mtv::double_element_block;
using text_block = mdds::mtv::string_element_block;
using bool_block = mdds::mtv::boolean_element_block;
using error_block = mdds::mtv::int32_element_block;  // automation::xlerr codes

// The formula cells that read one cell (its listeners), one word per listened cell:
// the one listener itself, or (low bit set) a list of several.
struct ListenerList {
    std::vector<FormulaCell*> cells;
};
using ColumnListeners = mdds::multi_type_vector<mdds::mtv::element_block_func>;
using listener_word_block = mdds::mtv::uint64_element_block;
inline bool isListenerList(uint64_t w) { return (w & 1u) != 0; }
inline ListenerList* listenerList(uint64_t w) { return reinterpret_cast<ListenerList*>(w & ~uint64_t(1)); }

struct Column {
    Column();
    ~Column();
    Column(const Column&) = delete;
    Column& operator=(const Column&) = delete;
    ColumnCells cells;                                 // index row - 1
    mdds::flat_segment_tree<int32_t, StyleId> styles;  // rows [1, kMaxRows + 1)
    // The block last read or written: every write of `cells` sets it to the iterator the
    // write returns, so it always stands for a block as it is now.
    ColumnCells::iterator hint;
    // Listeners of single cells, beside the cells (index row - 1); areas are in R-trees.
    ColumnListeners listeners;
    ColumnListeners::iterator listenerHint;
    // While listeners are registered in bulk: a run of them for consecutive rows from
    // pendingRow, not yet in `listeners` (CalcEngine writes it in one go).
    std::vector<uint64_t> pendingListeners;
    int32_t pendingRow = 0;
    // Lets go of every single-cell listener at once.
    void dropListeners();
    // The block holding the index (row - 1) and the offset in it. Reads go up or down a
    // column cell by cell, so the hint's block is tried first, without a search.
    ColumnCells::position_type locate(std::size_t index)
    {
        if (index - hint->position < hint->size)
            return {hint, index - hint->position};
        auto pos = cells.position(hint, index);
        hint = pos.first;
        return pos;
    }

private:
    void deleteListenerLists();
};

struct Validation {
    CellRect block;
    XlDVType type = xlValidateInputOnly;
    XlFormatConditionOperator op = xlBetween;
    std::string formula1, formula2;
};

struct ChartData;
struct PivotData;

// A table (list object) as structured references see it.
struct TableData {
    std::string name;
    CellRect range;  // header row, data and totals row
    int32_t headerRows = 1, totalsRows = 0;
    std::vector<std::string> columns;
};

struct SheetData {
    BookData* book = nullptr;  // null once dead
    bool alive = true;
    std::string name;
    bool isChart = false;
    std::shared_ptr<ChartData> chart;  // the chart of a chart sheet
    XlSheetVisibility visibility = xlSheetVisible;
    bool protectContents = false;
    std::string password;

    std::vector<std::unique_ptr<Column>> columns;  // index col - 1, created on first write
    mdds::flat_segment_tree<int32_t, bool> rowHidden{1, kMaxRows + 1, false};
    mdds::flat_segment_tree<int32_t, bool> colHidden{1, kMaxColumns + 1, false};
    mdds::flat_segment_tree<int32_t, double> colWidth{1, kMaxColumns + 1, -1.0};  // -1: standard
    mdds::flat_segment_tree<int32_t, double> rowHeight{1, kMaxRows + 1, -1.0};
    mdds::flat_segment_tree<int32_t, StyleId> colStyle{1, kMaxColumns + 1, 0};
    double standardWidth = 8.43;

    std::vector<std::shared_ptr<ChartData>> charts;  // embedded
    std::vector<std::shared_ptr<PivotData>> pivots;
    std::vector<Validation> validations;
    std::vector<CellRect> merges;  // blocks of merged cells, as the file gave them
    std::vector<TableData> tables;
    // Array formulas by their blocks: only the top-left cell holds the formula (arrayTop);
    // the other cells of a block (its members) hold nothing of their own and read the
    // top-left cell's whole result, kept in arrayResults once calculated. So an array
    // over a whole sheet costs what its result costs, not a cell per member.
    std::vector<CellRect> arrays;       // every block
    std::vector<CellRect> arrayBlocks;  // the blocks of more than one cell (members' lookup)
    std::unordered_map<int64_t, formula::Value> arrayResults;  // key: the top-left cell
    // What the file saved for the members of arrays not computed since (key: the top-left cell).
    std::unordered_map<int64_t, SavedArray> savedArrays;
    const CellRect* arrayAt(int32_t row, int32_t col) const
    {
        for (const auto& a : arrays)
            if (a.contains(row, col))
                return &a;
        return nullptr;
    }
    // The block of which the cell is a member other than the top-left cell.
    const CellRect* arrayMemberBlock(int32_t row, int32_t col) const
    {
        for (const auto& a : arrayBlocks)
            if (a.contains(row, col) && (row != a.row1 || col != a.col1))
                return &a;
        return nullptr;
    }
    // The top-left cell of the array formula the cell is another member of; null for none.
    FormulaCell* arrayTopOf(int32_t row, int32_t col) const
    {
        if (arrayBlocks.empty())
            return nullptr;
        const CellRect* b = arrayMemberBlock(row, col);
        FormulaCell* top = b ? formulaAt(b->row1, b->col1) : nullptr;
        return top && top->arrayTop ? top : nullptr;
    }
    // The block of more than one cell whose top-left cell this is; null for none.
    const CellRect* arrayBlockOf(int32_t row, int32_t col) const
    {
        for (const auto& a : arrayBlocks)
            if (a.row1 == row && a.col1 == col)
                return &a;
        return nullptr;
    }
    // The top-left cell's formula is gone: so is its block.
    void removeArrayAt(int32_t row, int32_t col)
    {
        auto at = [&](const CellRect& b) { return b.row1 == row && b.col1 == col; };
        std::erase_if(arrays, at);
        std::erase_if(arrayBlocks, at);
        arrayResults.erase(cellKey(row, col));
        savedArrays.erase(cellKey(row, col));
    }
    // A new block replaces the blocks it overlaps.
    void addArray(const CellRect& block)
    {
        auto overlaps = [&](const CellRect& b) {
            return b.row1 <= block.row2 && block.row1 <= b.row2 && b.col1 <= block.col2 && block.col1 <= b.col2;
        };
        for (const auto& b : arrays)
            if (overlaps(b)) {
                arrayResults.erase(cellKey(b.row1, b.col1));
                savedArrays.erase(cellKey(b.row1, b.col1));
            }
        std::erase_if(arrays, overlaps);
        std::erase_if(arrayBlocks, overlaps);
        arrays.push_back(block);
        if (block.count() > 1)
            arrayBlocks.push_back(block);
    }
    // Tracer arrows: the cells whose precedent arrows are shown, with the levels drawn.
    std::map<std::pair<int32_t, int32_t>, int32_t> precedentArrows;
    std::map<std::pair<int32_t, int32_t>, int32_t> dependentArrows;

    // Window state of the sheet.
    int32_t activeRow = 1, activeCol = 1;
    std::vector<CellRect> selection{CellRect{}};
    int32_t scrollRow = 1, scrollCol = 1;

    // Loaded formulas the parser cannot read: their text as the file had it (they give #NAME?).
    std::unordered_map<int64_t, std::string> rawFormulas;  // key: row << 16 | col
    // What a file gave cells beyond their content (key: cellKey), kept until the cell
    // changes: the metadata records that mark a dynamic array formula or a value the host
    // does not model (a picture), and the formula of a data table, which the host does
    // not compute (its <f> element as written).
    struct CellMetadata {
        uint32_t cell = 0, value = 0;
        std::string dataTable;
    };
    std::unordered_map<int64_t, CellMetadata> cellMetadata;
    // A cell changes: what the file said of it beyond its content goes.
    void forgetFileText(int32_t row, int32_t col)
    {
        if (!rawFormulas.empty())
            rawFormulas.erase(cellKey(row, col));
        if (!cellMetadata.empty())
            cellMetadata.erase(cellKey(row, col));
    }
    static int64_t cellKey(int32_t row, int32_t col) { return (int64_t(row) << 16) | col; }

    // The used area, grown as cells are written.
    int32_t maxRow = 0, maxCol = 0;

    std::weak_ptr<Sheet> object;  // the view handed out, while someone holds it

    Column* column(int32_t col) const { return col >= 1 && col <= int32_t(columns.size()) ? columns[col - 1].get() : nullptr; }
    Column& columnForWrite(int32_t col);
    // Whether the record still stands for something of an open book; check() raises when
    // not. Inline: every read of a cell checks its sheet.
    bool isAlive() const { return alive && book; }
    void check() const
    {
        if (!isAlive()) [[unlikely]]
            raiseDisconnected();
    }
    [[noreturn]] static void raiseDisconnected();
    int32_t index() const;           // 1-based among all sheets
    int32_t worksheetIndex() const;  // 0-based among worksheets (the formula engine's SheetId)
    bool rowIsHidden(int32_t row) const;
    bool colIsHidden(int32_t col) const;
    double columnWidth(int32_t col) const;
    StyleId styleAt(int32_t row, int32_t col) const;
    // The same style found without the column's search tree, for code that changes styles
    // cell by cell: each change drops the tree, which would be built again for every cell.
    StyleId styleForChange(int32_t row, int32_t col) const;
    void setStyle(int32_t row, int32_t col, StyleId style);
    FormulaCell* formulaAt(int32_t row, int32_t col) const;
};

struct NameData {
    BookData* book = nullptr;
    bool alive = true;
    std::string name;  // as defined, without sheet
    SheetData* localSheet = nullptr;
    std::shared_ptr<const formula::Formula> formula;  // relative references count from A1
    // Loaded text the parser cannot read, as the file had it: shown and saved as it is
    // while the name holds #NAME?, as a cell's (SheetData::rawFormulas).
    std::optional<std::string> fileText;
    bool hidden = false;
    // The file's other attributes of the name (comment, description, ...), as read; they
    // belong to the name, so a new definition keeps them.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::weak_ptr<Name> object;
    // A definition given through the object model replaces what the file wrote.
    void define(std::shared_ptr<const formula::Formula> f)
    {
        formula = std::move(f);
        fileText.reset();
    }
    // Whether the record still stands for something of an open book; check() raises when not.
    bool isAlive() const;
    void check() const;
};

struct SeriesData {
    ChartData* chart = nullptr;
    bool alive = true;
    std::string name;  // an explicit name; else taken from the name reference
    std::string nameRef, categories, values, sizes;  // formula texts without "="
    int32_t order = 0;
    std::optional<int32_t> chartType;
    std::weak_ptr<Series> object;
    // Whether the record still stands for something of an open book; check() raises when not.
    bool isAlive() const;
    void check() const;
};

struct ChartData {
    BookData* book = nullptr;
    bool alive = true;
    std::string name;               // a chart object's name (embedded)
    SheetData* host = nullptr;      // the worksheet of an embedded chart
    // A chart sheet's chart: the sheet, which owns the chart (a weak link, so that
    // the two are freed together).
    bool onSheet = false;
    std::weak_ptr<SheetData> sheet;
    int32_t chartType = xlColumnClustered;
    std::vector<std::shared_ptr<SeriesData>> series;
    std::weak_ptr<Chart> chartObject;
    std::weak_ptr<ChartObject> containerObject;
    // Whether the record still stands for something of an open book; check() raises when not.
    bool isAlive() const;
    void check() const;
};

struct PivotData {
    SheetData* sheet = nullptr;
    std::string name;
    CellRect range1, range2;
    std::string sourceSheet;
    CellRect sourceBlock;
    std::string sourceName;
    // What GETPIVOTDATA reads of the table; null when the file's definition was not read.
    std::shared_ptr<const formula::PivotModel> model;
};

// The cached values of a book that formulas link to, kept while it is not open.
struct ExternalBook {
    std::string target;  // as the file records it
    std::string folder, file;
    std::vector<std::string> sheetNames;
    std::map<std::tuple<int32_t, int32_t, int32_t>, automation::Variant> cells;  // sheet, row, col (1-based)
    struct ExtName {
        std::string name;
        std::string refersTo;
        std::optional<int32_t> sheet;
    };
    std::vector<ExtName> names;
    formula::BookId id = formula::NoBook;  // its id while closed
};

struct BookData {
    AppData* app = nullptr;  // null once closed
    bool open = true;
    formula::BookId id = 0;
    std::string name;    // file name, or "BookN"
    std::string folder;  // without trailing "/"
    std::vector<std::shared_ptr<SheetData>> sheets;  // tab order
    std::vector<std::shared_ptr<NameData>> names;
    std::vector<CellStyle> styles{CellStyle{}};  // added to by addStyle only
    bool numbersFormatted = false;  // some style formats numbers otherwise than General
    std::vector<std::shared_ptr<ExternalBook>> links;  // [n] is links[n - 1]
    automation::KeyedCollection<automation::Variant> customProperties;
    bool acceptLabels = false;
    bool date1904 = false;  // serials count from 1 Jan 1904 (read from the file; the save keeps it)
    bool saved = true;
    bool readOnly = false;
    std::string linkSavedAs;  // what other books' saved links name this one; empty: itself
    int32_t activeSheet = 0;  // index into sheets
    int32_t windowRows = 30, windowCols = 12;
    int32_t untitledNumber = 0;
    std::shared_ptr<ChartData> activeChart;  // an activated embedded chart
    automation::ObjectRef selectionObject;   // a selected chart part or series, if any
    std::weak_ptr<Workbook> object;
    // What the file reader kept of the file the book was read from, for a save that
    // carries over what the host does not model; null for a new book.
    std::shared_ptr<const BookSource> source;
    // Set while the book is saved with a password (opened with one, or saved with one
    // since): the key its saves encrypt with; null for a book without a password.
    std::shared_ptr<const BookKey> key;

    // Whether the record still stands for something of an open book; check() raises when not.
    bool isAlive() const;
    void check() const;
    std::string fullName() const { return folder.empty() ? name : folder + "/" + name; }
    SheetData* findSheet(std::string_view name) const;
    SheetData* worksheetAt(int32_t index0) const;  // by the formula engine's SheetId
    int32_t worksheetCount() const;
    const CellStyle& style(StyleId id) const { return styles[id < styles.size() ? id : 0]; }
    StyleId addStyle(const CellStyle& s);
    NameData* findName(std::string_view name, const SheetData* local) const;
};

// The file a path names once its links are followed (device and inode); none when there
// is no such file yet.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const std::string& path);

class CalcEngine;

struct AppData {
    Application* self = nullptr;
    std::vector<std::shared_ptr<BookData>> books;  // open, in order
    std::vector<BookData*> byId;                   // every book ever opened, by BookId (null once closed)
    std::vector<std::shared_ptr<ExternalBook>> linkBooks;  // closed books known by their links, by id - linkBase
    int32_t nextBookNumber = 1;
    BookData* active = nullptr;
    XlReferenceStyle referenceStyle = xlA1;
    std::string version = "16.0";
    std::string caption = "Book";
    XlCalculation calculation = xlCalculationAutomatic;
    bool screenUpdating = true, interactive = true, enableEvents = true, displayAlerts = true;
    std::function<void()> messageHook;
    std::unique_ptr<CalcEngine> calc;

    AppData();
    ~AppData();
    BookData* findBook(std::string_view name) const;
    // The open book whose file a path leads to, by whatever name or link; null for none.
    BookData* findBookInFile(const std::string& path) const;
    // Never while a MessageHold is alive on this thread.
    void pump() const
    {
        if (messageHook && !MessageHold::active())
            messageHook();
    }
};

// Object identity: one view per record while it is held.
WorkbookPtr bookObject(const std::shared_ptr<BookData>& book);
WorkbookPtr bookObject(BookData* book);
SheetPtr sheetObject(SheetData* sheet);
SheetPtr sheetObject(const std::shared_ptr<SheetData>& sheet);
WorksheetPtr worksheetObject(SheetData* sheet);
WorksheetPtr worksheetObject(const std::shared_ptr<SheetData>& sheet);
ApplicationPtr applicationObject(const BookData& book);  // raises for a closed book
ApplicationPtr applicationObject(const AppData& app);    // null once the application has gone
NamePtr nameObject(NameData* name);
ChartPtr chartObject(ChartData* chart);
ChartObjectPtr chartContainerObject(ChartData* chart);
SeriesPtr seriesObject(SeriesData* series);
std::shared_ptr<SheetData> sharedSheet(SheetData* sheet);
std::shared_ptr<BookData> sharedBook(BookData* book);
std::shared_ptr<ChartData> sharedChart(ChartData* chart);

[[noreturn]] void raise(int32_t number, std::string description = {});

}  // namespace xl::detail
