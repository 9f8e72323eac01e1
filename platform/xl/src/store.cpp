#include "src/store.h"

#include "src/calc_engine.h"

#include "xl/application.h"
#include "xl/chart.h"
#include "xl/chart_object.h"
#include "xl/name.h"
#include "xl/series.h"
#include "xl/workbook.h"
#include "xl/worksheet.h"

#include <automation/text.h>

#include <cmath>

#include <sys/stat.h>

namespace xl::detail {

void raise(int32_t number, std::string description)
{
    throw automation::AutomationError(number, std::move(description));
}

// --- CachedValue ---------------------------------------------------------------------

CachedValue& CachedValue::operator=(const CachedValue& o)
{
    if (this == &o)
        return *this;
    reset();
    kind = o.kind;
    if (o.kind == Text)
        text = new std::string(*o.text);
    else
        number = o.number;
    return *this;
}

void CachedValue::reset()
{
    if (kind == Text)
        delete text;
    kind = Empty;
    number = 0;
}

void CachedValue::set(const formula::Value& v)
{
    if (v.isText() && kind == Text) {
        *text = v.text();
        return;
    }
    reset();
    switch (v.kind()) {
    case formula::ValueKind::Empty:
        break;
    case formula::ValueKind::Number:
        // No cell holds a number that is not finite: what computed one gets #NUM!.
        if (!std::isfinite(v.number())) {
            kind = Error;
            error = static_cast<int32_t>(formula::ErrorValue::Num);
            break;
        }
        kind = Number;
        number = v.number();
        break;
    case formula::ValueKind::Text:
        kind = Text;
        text = new std::string(v.text());
        break;
    case formula::ValueKind::Boolean:
        kind = Boolean;
        boolean = v.boolean();
        break;
    case formula::ValueKind::Error:
        kind = Error;
        error = static_cast<int32_t>(v.error());
        break;
    case formula::ValueKind::Array:
        if (v.array().size() > 0)
            set(v.array().at(0, 0));
        else
            set(formula::Value(formula::ErrorValue::Value));
        break;
    case formula::ValueKind::Reference:
        kind = Error;
        error = automation::xlerr::Value;
        break;
    }
}

formula::Value CachedValue::get() const
{
    switch (kind) {
    case Number:
        return number;
    case Text:
        return *text;
    case Boolean:
        return boolean;
    case Error:
        return static_cast<formula::ErrorValue>(error);
    default:
        return {};
    }
}

bool CachedValue::sameAs(const formula::Value& v) const
{
    switch (kind) {
    case Empty:
        return v.isEmpty();
    case Number:
        return v.isNumber() && v.number() == number;
    case Text:
        return v.isText() && v.text() == *text;
    case Boolean:
        return v.isBoolean() && v.boolean() == boolean;
    case Error:
        return v.isError() && static_cast<int32_t>(v.error()) == error;
    }
    return false;
}

// --- Columns and sheets ----------------------------------------------------------------

Column::Column() : cells(kMaxRows), styles(1, kMaxRows + 1, 0), listeners(kMaxRows)
{
    hint = cells.begin();
    listenerHint = listeners.begin();
}

Column::~Column()
{
    deleteListenerLists();
}

void Column::deleteListenerLists()
{
    for (const auto& blk : listeners)
        if (blk.type == mdds::mtv::element_type_uint64)
            for (std::size_t i = 0; i < blk.size; ++i)
                if (auto w = listener_word_block::at(*blk.data, i); isListenerList(w))
                    delete listenerList(w);
}

void Column::dropListeners()
{
    deleteListenerLists();
    listeners.clear();
    listeners.resize(kMaxRows);
    listenerHint = listeners.begin();
}

Column& SheetData::columnForWrite(int32_t col)
{
    if (col < 1 || col > kMaxColumns)
        raise(automation::err::ApplicationDefined);
    if (int32_t(columns.size()) < col)
        columns.resize(col);
    auto& c = columns[col - 1];
    if (!c)
        c = std::make_unique<Column>();
    return *c;
}

void SheetData::raiseDisconnected()
{
    raise(err::ObjectDisconnected, "Automation error: the object has been deleted or its workbook closed");
}

int32_t SheetData::index() const
{
    check();
    for (std::size_t i = 0; i < book->sheets.size(); ++i)
        if (book->sheets[i].get() == this)
            return int32_t(i) + 1;
    return 0;
}

int32_t SheetData::worksheetIndex() const
{
    int32_t n = 0;
    for (const auto& s : book->sheets) {
        if (s.get() == this)
            return n;
        if (!s->isChart)
            ++n;
    }
    return -1;
}

bool SheetData::rowIsHidden(int32_t row) const
{
    bool v = false;
    rowHidden.search(row, v);
    return v;
}

bool SheetData::colIsHidden(int32_t col) const
{
    bool v = false;
    colHidden.search(col, v);
    return v;
}

double SheetData::columnWidth(int32_t col) const
{
    double w = -1;
    colWidth.search(col, w);
    return w < 0 ? standardWidth : w;
}

StyleId SheetData::styleAt(int32_t row, int32_t col) const
{
    StyleId s = 0;
    if (auto* c = column(col)) {
        // Through the column's search tree (built on first use, dropped by a change of
        // styles): a formatted column holds many runs, which a leaf search steps through.
        if (!c->styles.is_tree_valid())
            c->styles.build_tree();
        c->styles.search_tree(row, s);
    }
    if (s == 0)
        colStyle.search(col, s);
    return s;
}

StyleId SheetData::styleForChange(int32_t row, int32_t col) const
{
    StyleId s = 0;
    if (auto* c = column(col))
        c->styles.search(row, s);
    if (s == 0)
        colStyle.search(col, s);
    return s;
}

void SheetData::setStyle(int32_t row, int32_t col, StyleId style)
{
    auto& c = columnForWrite(col);
    c.styles.insert_back(row, row + 1, style);
}

FormulaCell* SheetData::formulaAt(int32_t row, int32_t col) const
{
    auto* c = column(col);
    if (!c || row < 1 || row > kMaxRows)
        return nullptr;
    const auto pos = c->locate(row - 1);
    if (pos.first->type != formula_element_type)
        return nullptr;
    return formula_block::at(*pos.first->data, pos.second);
}

bool NameData::isAlive() const { return alive && book && book->open; }

void NameData::check() const
{
    if (!isAlive())
        raise(err::ObjectDisconnected, "Automation error: the name has been deleted or its workbook closed");
}

bool SeriesData::isAlive() const { return alive && chart && chart->isAlive(); }

void SeriesData::check() const
{
    if (!alive || !chart)
        raise(err::ObjectDisconnected);
    chart->check();
}

bool ChartData::isAlive() const { return alive && book && book->open; }

void ChartData::check() const
{
    if (!isAlive())
        raise(err::ObjectDisconnected);
}

// --- Books -------------------------------------------------------------------------------

bool BookData::isAlive() const { return open && app; }

void BookData::check() const
{
    if (!isAlive())
        raise(err::ObjectDisconnected, "Automation error: the workbook has been closed");
}

SheetData* BookData::findSheet(std::string_view n) const
{
    for (const auto& s : sheets)
        if (automation::equalsNoCase(s->name, n))
            return s.get();
    return nullptr;
}

SheetData* BookData::worksheetAt(int32_t index0) const
{
    int32_t n = 0;
    for (const auto& s : sheets)
        if (!s->isChart && n++ == index0)
            return s.get();
    return nullptr;
}

int32_t BookData::worksheetCount() const
{
    int32_t n = 0;
    for (const auto& s : sheets)
        n += s->isChart ? 0 : 1;
    return n;
}

StyleId BookData::addStyle(const CellStyle& s)
{
    for (std::size_t i = 0; i < styles.size(); ++i)
        if (styles[i] == s)
            return StyleId(i);
    styles.push_back(s);
    numbersFormatted = numbersFormatted || s.numberFormat != "General";
    return StyleId(styles.size() - 1);
}

NameData* BookData::findName(std::string_view n, const SheetData* local) const
{
    for (const auto& d : names)
        if (d->localSheet == local && automation::equalsNoCase(d->name, n))
            return d.get();
    return nullptr;
}

AppData::AppData() : calc(std::make_unique<CalcEngine>(*this)) {}
AppData::~AppData() = default;

BookData* AppData::findBook(std::string_view n) const
{
    for (const auto& b : books)
        if (automation::equalsNoCase(b->name, n))
            return b.get();
    return nullptr;
}

std::optional<std::pair<dev_t, ino_t>> fileIdentity(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

BookData* AppData::findBookInFile(const std::string& path) const
{
    const auto file = fileIdentity(path);
    if (!file)
        return nullptr;
    for (const auto& b : books)
        if (!b->folder.empty() && fileIdentity(b->fullName()) == file)
            return b.get();
    return nullptr;
}

// --- Object identity ---------------------------------------------------------------------

std::shared_ptr<BookData> sharedBook(BookData* book)
{
    if (!book || !book->app)
        return nullptr;
    for (const auto& b : book->app->books)
        if (b.get() == book)
            return b;
    return nullptr;
}

std::shared_ptr<SheetData> sharedSheet(SheetData* sheet)
{
    if (!sheet || !sheet->book)
        return nullptr;
    for (const auto& s : sheet->book->sheets)
        if (s.get() == sheet)
            return s;
    return nullptr;
}

std::shared_ptr<ChartData> sharedChart(ChartData* chart)
{
    if (!chart)
        return nullptr;
    if (chart->onSheet) {
        auto sheet = chart->sheet.lock();
        return sheet ? sheet->chart : nullptr;
    }
    if (chart->host)
        for (const auto& c : chart->host->charts)
            if (c.get() == chart)
                return c;
    return nullptr;
}

WorkbookPtr bookObject(const std::shared_ptr<BookData>& book)
{
    if (!book)
        return nullptr;
    if (auto o = book->object.lock())
        return o;
    auto o = std::make_shared<Workbook>(book);
    book->object = o;
    return o;
}

WorkbookPtr bookObject(BookData* book)
{
    // An open book's view, while someone holds it, needs no search of the open books.
    if (book && book->app)
        if (auto o = book->object.lock())
            return o;
    return bookObject(sharedBook(book));
}

SheetPtr sheetObject(const std::shared_ptr<SheetData>& d)
{
    if (!d)
        return nullptr;
    if (auto o = d->object.lock())
        return o;
    SheetPtr o;
    if (d->isChart)
        o = std::make_shared<Chart>(d->chart);
    else
        o = std::make_shared<Worksheet>(d);
    d->object = o;
    return o;
}

SheetPtr sheetObject(SheetData* sheet) { return sheetObject(sharedSheet(sheet)); }

WorksheetPtr worksheetObject(SheetData* sheet) { return std::dynamic_pointer_cast<Worksheet>(sheetObject(sheet)); }

WorksheetPtr worksheetObject(const std::shared_ptr<SheetData>& sheet)
{
    return sheet && !sheet->isChart ? std::static_pointer_cast<Worksheet>(sheetObject(sheet)) : nullptr;
}

ApplicationPtr applicationObject(const BookData& book)
{
    book.check();
    return applicationObject(*book.app);
}

ApplicationPtr applicationObject(const AppData& app)
{
    return app.self ? std::static_pointer_cast<Application>(app.self->shared_from_this()) : nullptr;
}

NamePtr nameObject(NameData* name)
{
    if (!name || !name->book)
        return nullptr;
    for (const auto& n : name->book->names)
        if (n.get() == name) {
            if (auto o = n->object.lock())
                return o;
            auto o = std::make_shared<Name>(n);
            n->object = o;
            return o;
        }
    return nullptr;
}

ChartPtr chartObject(ChartData* chart)
{
    if (!chart)
        return nullptr;
    if (chart->onSheet) {
        auto sheet = chart->sheet.lock();
        return sheet ? std::dynamic_pointer_cast<Chart>(sheetObject(sheet.get())) : nullptr;
    }
    if (auto o = chart->chartObject.lock())
        return o;
    auto d = sharedChart(chart);
    if (!d)
        return nullptr;
    auto o = std::make_shared<Chart>(d);
    chart->chartObject = o;
    return o;
}

ChartObjectPtr chartContainerObject(ChartData* chart)
{
    if (!chart || chart->onSheet)
        return nullptr;
    if (auto o = chart->containerObject.lock())
        return o;
    auto d = sharedChart(chart);
    if (!d)
        return nullptr;
    auto o = std::make_shared<ChartObject>(d);
    chart->containerObject = o;
    return o;
}

SeriesPtr seriesObject(SeriesData* series)
{
    if (!series || !series->chart)
        return nullptr;
    for (const auto& s : series->chart->series)
        if (s.get() == series) {
            if (auto o = s->object.lock())
                return o;
            auto o = std::make_shared<Series>(s);
            s->object = o;
            return o;
        }
    return nullptr;
}

}  // namespace xl::detail
