#include "engine/model/model_part.h"

#include "engine/errortrap/procedure.h"
#include "engine/model/main_module.h"
#include "engine/model/model_part_graph.h"
#include "engine/model/model_parts.h"

#include <xl/application.h>
#include <xl/chart.h>
#include <xl/chart_area.h>
#include <xl/chart_object.h>
#include <xl/chart_objects.h>
#include <xl/format_text.h>
#include <xl/name.h>
#include <xl/pane.h>
#include <xl/range.h>
#include <xl/series.h>
#include <xl/sheets.h>
#include <xl/window.h>
#include <xl/workbook.h>
#include <xl/worksheet.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

TRK_MODULE("ModelPart")

namespace klv {

using automation::AutomationError;
using automation::ObjectRef;
using automation::objectAs;
using automation::Variant;

namespace {

const std::string kRange = "Range";
const std::string kPivot = "Pivot Table";
const std::string kName = "Name";
const std::string kSeries = "Series";

[[noreturn]] void raise(int32_t number) { throw AutomationError(number); }

// The object itself; raises the number when there is none.
template <class P>
P required(P object, int32_t number)
{
    if (!object)
        raise(number);
    return object;
}

// Raises the number unless the condition holds.
void require(bool condition, int32_t number)
{
    if (!condition)
        raise(number);
}

// The host's application object of any bound object; raises when the object has gone.
xl::ApplicationPtr applicationOf(const ObjectRef& obj)
{
    if (auto r = objectAs<xl::Range>(obj))
        return r->Application();
    // Names, series and sheets also say outright whether they are still there.
    auto alive = [](bool yes) {
        if (!yes)
            raise(xl::err::ObjectDisconnected);
    };
    if (auto n = objectAs<xl::Name>(obj)) {
        alive(n->isAlive());
        return n->Application();
    }
    if (auto s = objectAs<xl::Series>(obj)) {
        alive(s->isAlive());
        return s->Application();
    }
    if (auto s = objectAs<xl::Sheet>(obj)) {
        alive(s->isAlive());
        return s->Application();
    }
    raise(automation::err::NoObject);
}

// Text of a cell's display text or formula: "" for Empty and Null.
std::string textOf(const Variant& v)
{
    if (v.isEmpty() || v.isNull())
        return {};
    return v.toString();
}

// A cell held as a value reads through to the cell's own value.
Variant plainValue(const Variant& v)
{
    if (v.isObject())
        if (auto r = objectAs<xl::Range>(v.object()))
            return r->Value();
    return v;
}

// Number and date texts of the fallback display: "Short Date" for a date, "0.00" otherwise.
std::string format_value(const Variant& raw)
{
    Variant v = plainValue(raw);
    if (v.isError())
        return std::string(xl::errorText(v.errorCode()));
    if (automation::isNumeric(v)) {
        if (v.isDate())
            return xl::formatNumber(v.toDouble(), xl::kShortDateCode);
        return xl::formatNumber(v.toDouble(), "0.00");
    }
    if (v.isEmpty() || v.isNull() || v.isArray() || v.isObject())
        return {};
    return v.toString();
}

// Screen updating, event raising and user input switched off, and on again (whatever
// they were before) when the guard goes, also when the guarded steps failed.
class HostSwitchesOff {
public:
    explicit HostSwitchesOff(xl::ApplicationPtr app) : app_(std::move(app))
    {
        if (!app_)
            return;
        trk::ignoreErrors([&] { app_->setScreenUpdating(false); });
        trk::ignoreErrors([&] { app_->setEnableEvents(false); });
        trk::ignoreErrors([&] { app_->setInteractive(false); });
    }
    ~HostSwitchesOff()
    {
        if (!app_)
            return;
        trk::ignoreErrors([&] { app_->setScreenUpdating(true); });
        trk::ignoreErrors([&] { app_->setEnableEvents(true); });
        trk::ignoreErrors([&] { app_->setInteractive(true); });
    }
    HostSwitchesOff(const HostSwitchesOff&) = delete;
    HostSwitchesOff& operator=(const HostSwitchesOff&) = delete;

private:
    xl::ApplicationPtr app_;
};

void selectObject(const ObjectRef& obj)
{
    if (auto r = objectAs<xl::Range>(obj))
        r->Select();
    else if (auto s = objectAs<xl::Series>(obj))
        s->Select();
    else if (auto a = objectAs<xl::ChartArea>(obj))
        a->Select();
}

void activateSheet(const ObjectRef& sheet)
{
    if (auto s = objectAs<xl::Sheet>(sheet)) {
        s->workbook()->Activate();
        s->Activate();
    }
}

bool isFormula(const std::string& f) { return !f.empty() && f.front() == '='; }

bool isNumberText(const std::string& text)
{
    double ignored = 0;
    return automation::parseNumber(text, ignored);
}

// A label's cell: the cell itself, or when it is empty the next filled one in the direction.
xl::RangePtr labelCell(const xl::RangePtr& cell, xl::XlDirection towards)
{
    return textOf(cell->Text()).empty() ? cell->End(towards) : cell;
}

std::string labelText(const xl::RangePtr& cell, xl::XlDirection towards)
{
    return textOf(labelCell(cell, towards)->Text());
}

// A label shown as "###" read from its value: a date as a short date, else as 0.00.
std::string numberLabel(const Variant& v)
{
    return v.isDate() ? xl::formatNumber(v.toDouble(), xl::kShortDateCode)
                      : xl::formatNumber(v.toDouble(), "0.00");
}

std::string withoutDollars(std::string address)
{
    std::erase(address, '$');
    return address;
}

// The book a defined name belongs to; a sheet-level name also gives its sheet.
xl::WorkbookPtr bookOfName(const ObjectRef& parent, std::string& sheetName)
{
    if (auto wb = objectAs<xl::Workbook>(parent))
        return wb;
    auto ws = required(objectAs<xl::Worksheet>(parent), automation::err::NoObject);
    sheetName = ws->Name();
    return ws->workbook();
}

bool rangeHidden(const xl::RangePtr& r)
{
    if (!r)
        raise(automation::err::NoObject);
    auto isTrue = [](const Variant& v) { return v.isBool() && v.boolean(); };
    return isTrue(r->EntireRow()->Hidden()) || isTrue(r->EntireColumn()->Hidden()) ||
           r->Worksheet()->Visible() != xl::xlSheetVisible;
}

}  // namespace

// ---- Construction and creation ------------------------------------------------------------

ModelPart::ModelPart() { Class_Initialize(); }

void ModelPart::Class_Initialize()
{
    KLV_PROC("Class_Initialize");
    TRK(ResultsSet_ = false);
    TRK(Exists_ = true);
    TRK(IsUnknown_ = true);
    TRK(IsConstant_ = false);
    TRK(clear_precedents());
    TRK(CheckedForPrecedents_ = false);
}

ModelPart::~ModelPart() = default;

std::shared_ptr<ModelPart> ModelPart::make(ObjectRef obj, const std::string& likelyType,
                                           const std::string& unknownName, xl::RangePtr parentRange)
{
    auto part = std::make_shared<ModelPart>();
    if (parentRange)
        part->setParentRange(std::move(parentRange));
    part->Create(obj, likelyType, unknownName);
    return part;
}

void ModelPart::Create(ObjectRef& Obj, const std::string& LikelyType, const std::string& UnknownName)
{
    KLV_PROC("Create");
    TRK(UnderlyingObject_ = Obj);
    TRK(ObjectType_ = LikelyType);
    TRK(CheckedForPrecedents_ = false);
    TRK(value_ = get_value());
    TRK(Text_ = get_text());
    if (!UnderlyingObject_) {
        TRK(IsUnknown_ = true; IsConstant_ = true);
        TRK(AddressShortLocal_ = UnknownName; AddressShort_ = UnknownName);
        TRK(PreviousTitle_ = Title_; Title_.clear());
        // NewTitle is the title field itself: a handler that assigns it renames the item.
        TRK_IF(!PreviousTitle_.empty()) TRK(TitleChanged.raise(PreviousTitle_, Title_));
    } else {
        TRK(IsUnknown_ = false);
        if (ObjectType_ == kRange)
            TRK(create_range());
        else if (ObjectType_ == kPivot)
            TRK(create_pivot_table());
        else if (ObjectType_ == kName) {
            TRK(create_name());
            // The value read above saw a relative name from wherever the active cell
            // was; read it again as seen from the referring cell.
            TRK_IF(IsRelativeName_) TRK(value_ = get_value(); Text_ = get_text());
        } else if (ObjectType_ == kSeries)
            TRK(create_series());
        else
            TRK_REFUSE(engine_error::NotDrillable);
    }
    TRK(CheckedForPrecedents_ = false);
}

void ModelPart::create_range()
{
    KLV_PROC("create_range");
    xl::RangePtr r;
    xl::WorksheetPtr w;
    TRK(r = requireRange());
    TRK(AddressShort_ = r->Address(false, false, xl::xlA1, false));
    TRK(w = r->Worksheet(); WorkSheetName_ = w->Name());
    TRK(Workbook_ = w->workbook());
    // Kept as well, so that the item still names its book after the book was closed.
    TRK(WorkBookName_ = Workbook_->Name(); WorkBookPath_ = Workbook_->Path());
    TRK(LocalFile_ = !MainModule::IsURL(Workbook_->Path()));
}

void ModelPart::create_pivot_table()
{
    KLV_PROC("create_pivot_table");
    TRK(create_range());
}

void ModelPart::create_name()
{
    KLV_PROC("create_name");
    xl::NamePtr n;
    ObjectRef parent;
    TRK(n = required(objectAs<xl::Name>(UnderlyingObject_), automation::err::TypeMismatch));
    TRK(AddressShort_ = n->Name_());
    TRK(parent = n->Parent());
    TRK(Workbook_ = bookOfName(parent, WorkSheetName_));
    TRK(WorkBookName_ = Workbook_->Name(); WorkBookPath_ = Workbook_->Path());
    TRK(LocalFile_ = !MainModule::IsURL(Workbook_->Path()));
    TRK(check_relative_name());
}

void ModelPart::create_series()
{
    KLV_PROC("create_series");
    xl::SeriesPtr s;
    xl::ChartPtr chart;
    ObjectRef container;
    TRK(s = required(objectAs<xl::Series>(UnderlyingObject_), automation::err::TypeMismatch));
    TRK(AddressShort_ = s->Name());
    TRK(Formula_ = get_formula());
    TRK(IsConstant_ = Formula_.empty());
    // A series' parent is its chart, so the walk up to a chart ends after one step.
    TRK(chart = required(s->Parent(), engine_error::Invalid));
    TRK(container = chart->Parent());
    if (auto co = objectAs<xl::ChartObject>(container)) {
        xl::WorksheetPtr ws;
        TRK(EmbeddedChartName_ = co->Name());
        TRK(ws = required(objectAs<xl::Worksheet>(co->Parent()), automation::err::NoObject));
        TRK(WorkSheetName_ = ws->Name());
        TRK(Workbook_ = ws->workbook());
    } else if (auto wb = objectAs<xl::Workbook>(container)) {
        TRK(WorkSheetName_ = chart->Name());
        TRK(Workbook_ = wb);
    } else {
        TRK(raise(engine_error::Invalid));
    }
    TRK(WorkBookName_ = Workbook_->Name(); WorkBookPath_ = Workbook_->Path());
    TRK(LocalFile_ = !MainModule::IsURL(Workbook_->Path()));
}

void ModelPart::clear_precedents()
{
    KLV_PROC("clear_precedents");
    TRK(DirectPrecedents_ = nullptr);
    TRK(setAllPrecedents(nullptr));
}

xl::RangePtr ModelPart::range() const { return objectAs<xl::Range>(UnderlyingObject_); }

xl::RangePtr ModelPart::requireRange() const
{
    auto r = range();
    if (!r)
        raise(automation::err::TypeMismatch);  // bound to an object of another kind
    return r;
}

// ---- Plain accessors ------------------------------------------------------------------------

std::string ModelPart::ObjectType() const
{
    return KLV_GET("ObjectType[Get]", ObjectType_);
}

ObjectRef ModelPart::UnderlyingObject()
{
    ObjectRef result;
    KLV_FUNC("UnderlyingObject[Get]", result);
    TRK(check_still_exists());
    TRK(result = UnderlyingObject_);
    return result;
}

xl::WorkbookPtr ModelPart::Workbook() const
{
    return KLV_GET("Workbook[Get]", Workbook_);
}

ObjectRef ModelPart::Sheet()
{
    ObjectRef result;
    KLV_FUNC("Sheet[Get]", result);
    // A sheet renamed or deleted since the item was created gives no sheet.
    TRK_IF(!WorkSheetName_.empty() && Workbook_)
        TRK(trk::ignoreErrors([&] { result = Workbook_->Sheets()->Item(WorkSheetName_); }));
    return result;
}

xl::ApplicationPtr ModelPart::ExcelApplication() const
{
    return KLV_GET("ExcelApplication[Get]", MainModule::ExcelApplication());
}

bool ModelPart::IsConstant() const
{
    return KLV_GET("IsConstant[Get]", CheckedForPrecedents_ && IsConstant_);
}

void ModelPart::setIsConstant(bool iconst)
{
    KLV_PROC("IsConstant[Let]");
    TRK(IsConstant_ = iconst);
}

bool ModelPart::HasConstant() const
{
    return KLV_GET("HasConstant[Get]", FormulaContainsConstant_ != klvNoConstantInFormula || IsConstant_);
}

bool ModelPart::HasError() const
{
    return KLV_GET("HasError[Get]", HasError_);
}

void ModelPart::setHasError(bool err)
{
    KLV_PROC("HasError[Let]");
    TRK(HasError_ = err);
}

bool ModelPart::LocalFile() const
{
    return KLV_GET("LocalFile[Get]", LocalFile_);
}

std::string ModelPart::WorkBookPath() const
{
    return KLV_GET("WorkBookPath[Get]", Workbook_ && Workbook_->isOpen() ? Workbook_->Path() : WorkBookPath_);
}

void ModelPart::setWorkBookPath(const std::string& wbk)
{
    KLV_PROC("WorkBookPath[Let]");
    TRK(check_still_exists());
    if (UnderlyingObject_)
        TRK_REFUSE(engine_error::Invalid);
    TRK(LocalFile_ = !MainModule::IsURL(wbk));
    TRK(WorkBookPath_ = MainModule::TrimSeparator(wbk, LocalFile_));
}

std::string ModelPart::WorkBookFullName() const
{
    std::string result;
    KLV_FUNC("WorkBookFullName[Get]", result);
    TRK(result = Workbook_ && Workbook_->isOpen()
                     ? Workbook_->FullName()
                     : MainModule::AddSeparator(WorkBookPath_, LocalFile_) + WorkBookName_);
    return result;
}

std::string ModelPart::AddressShort() const
{
    return KLV_GET("AddressShort[Get]", AddressShort_);
}

void ModelPart::setAddressShort(const std::string& addr)
{
    KLV_PROC("AddressShort[Let]");
    TRK(require(IsUnknown_, engine_error::Invalid); AddressShort_ = addr);
}

// ---- Addresses and place names ----------------------------------------------------------------

bool ModelPart::IsUnknown() const
{
    return KLV_GET("IsUnknown[Get]", IsUnknown_);
}

void ModelPart::setIsUnknown(bool unk)
{
    KLV_PROC("IsUnknown[Let]");
    TRK(IsUnknown_ = unk);
    TRK_IF(IsUnknown_) TRK(IsConstant_ = true);
}

std::string ModelPart::AddressShortLocal() const
{
    return KLV_GET("AddressShortLocal[Get]", AddressShortLocal_);
}

std::string ModelPart::AddressLong(int32_t Qualifier) const
{
    return KLV_GET("AddressLong[Get]", address_result(Qualifier, AddressShort_));
}

std::string ModelPart::AddressLongLocal(int32_t Qualifier) const
{
    return KLV_GET("AddressLongLocal[Get]", address_result(Qualifier, AddressShortLocal_));
}

std::string ModelPart::WorkBookName() const
{
    return KLV_GET("WorkBookName[Get]", Workbook_ && Workbook_->isOpen() ? Workbook_->Name() : WorkBookName_);
}

void ModelPart::setWorkBookName(const std::string& wbk)
{
    KLV_PROC("WorkBookName[Let]");
    TRK(require(!Workbook_, engine_error::Invalid); WorkBookName_ = wbk);
}

std::string ModelPart::WorkSheetName() const
{
    return KLV_GET("WorkSheetName[Get]", WorkSheetName_);
}

void ModelPart::setWorkSheetName(const std::string& sht)
{
    KLV_PROC("WorkSheetName[Let]");
    TRK(require(IsUnknown_, engine_error::Invalid); WorkSheetName_ = sht);
}

std::string ModelPart::EmbeddedChartName() const
{
    return KLV_GET("EmbeddedChartName[Get]", EmbeddedChartName_);
}

// Sheet and book names are shown as they are, in apostrophes, never doubled: these
// texts are the item's names and identity, not formula text.
std::string ModelPart::address_result(int32_t Qualifier, const std::string& address) const
{
    if (ObjectType_ == "!LINK")
        return AddressShort_;
    const std::string chart = EmbeddedChartName_.empty() ? std::string() : "(" + EmbeddedChartName_ + ")";
    const std::string& sheet = WorkSheetName_;
    switch (Qualifier) {
    case klvaddressSheet:
        return sheet.empty() ? address : "'" + sheet + "'" + chart + "!" + address;
    case klvaddressBook:
        if (sheet.empty())
            return "'[" + WorkBookName() + "]'!" + address;
        return "'[" + WorkBookName() + "]" + sheet + "'" + chart + "!" + address;
    case klvaddressPath:
        return "'" + MainModule::AddSeparator(WorkBookPath(), LocalFile_) + "[" + WorkBookName() + "]" + sheet + "'" +
               chart + "!" + address;
    case klvAddressChart:
        if (!chart.empty())
            return chart + "!" + address;
        break;
    default:
        break;
    }
    raise(engine_error::Invalid);
}

// ---- Identity ------------------------------------------------------------------------------------

std::string ModelPart::UniqueKey()
{
    std::string result;
    KLV_FUNC("UniqueKey[Get]", result);
    if (!UniqueKey_.empty())
        return UniqueKey_;
    std::string key;
    TRK(key = AddressLong(klvaddressPath));
    // An unresolved cell is keyed on its address without "$" ($A$1 and A1 of a closed
    // book are one cell); AddressShort keeps the text as written.
    TRK_IF(IsUnknown_ && ObjectType_ == kRange && AddressShort_.find('$') != std::string::npos)
        TRK(key = address_result(klvaddressPath, withoutDollars(AddressShort_)));
    // A relative name is one item per referring cell. A referring cell that has gone
    // leaves the plain key rather than none.
    TRK_IF(IsRelativeName_ && ParentRange_)
        TRK(trk::ignoreErrors([&] { key = ParentRange_->Address(false, false, xl::xlA1, true) + "-" + key; }));
    TRK(UniqueKey_ = key; result = key);
    return result;
}

void ModelPart::setParentRange(xl::RangePtr pRange)
{
    KLV_PROC("ParentRange[Set]");
    TRK(ParentRange_ = std::move(pRange));
}

void ModelPart::check_relative_name()
{
    KLV_PROC("check_relative_name");
    if (ObjectType_ != kName)
        return;
    xl::NamePtr name = objectAs<xl::Name>(UnderlyingObject_);
    if (!name)
        return;
    xl::ApplicationPtr app = MainModule::ExcelApplication();
    if (!app)
        TRK(app = name->Application());
    if (!app)
        return;

    // One run of the check. A failure is raised only after the host's active sheet,
    // selection and switches are back, so the report never finds them off; an answer
    // to retry runs the whole check again.
    auto check = [&] {
        ObjectRef oldSelection, oldSheet;
        trk::ignoreErrors([&] { oldSelection = app->Selection(); });
        trk::ignoreErrors([&] { oldSheet = app->ActiveSheet(); });
        std::exception_ptr failure;
        {
            HostSwitchesOff off(app);
            try {
                auto active = app->ActiveWorkbook();
                if (!active)
                    raise(automation::err::NoObject);
                auto first = active->Worksheets()->worksheet(1);
                if (!first)
                    raise(automation::err::SubscriptOutOfRange);
                first->Activate();
                first->Range("a1")->Select();
                const std::string r1 = name->RefersTo();
                first->Range("b2")->Select();
                const std::string r2 = name->RefersTo();
                // Without a referring cell there is nothing to read a relative name
                // from: it is treated as an ordinary one.
                if (r1 != r2 && ParentRange_) {
                    auto parentSheet = ParentRange_->Worksheet();
                    parentSheet->workbook()->Activate();
                    parentSheet->Activate();
                    ParentRange_->Select();
                    Formula_ = name->RefersTo();
                    FormulaLocal_ =
                        app->ReferenceStyle() == xl::xlA1 ? name->RefersToLocal() : name->RefersToR1C1Local();
                    IsRelativeName_ = true;
                    (void)get_value();  // sets HasError as seen from the referring cell
                } else {
                    IsRelativeName_ = false;
                }
            } catch (const trk::ProgramEnded&) {
                throw;
            } catch (...) {
                failure = std::current_exception();
            }
            trk::ignoreErrors([&] { activateSheet(oldSheet); });
            trk::ignoreErrors([&] { selectObject(oldSelection); });
        }
        if (failure)
            std::rethrow_exception(failure);
    };
    TRK(check());
}

// ---- Formula -------------------------------------------------------------------------------------

std::string ModelPart::get_formula()
{
    if (!UnderlyingObject_) {
        FormulaRead_ = true;
        return {};
    }
    if (ObjectType_ != kRange && ObjectType_ != kPivot && ObjectType_ != kName && ObjectType_ != kSeries)
        raise(engine_error::NotDrillable);
    std::string text;
    int32_t failed = trk::ignoreErrors([&] {
        if (ObjectType_ == kRange) {
            text = requireRange()->Formula().toString();
        } else if (ObjectType_ == kPivot) {
            text = MainModule::inpivottable(requireRange());
        } else if (ObjectType_ == kName) {
            if (IsRelativeName_) {
                check_relative_name();
                text = Formula_;
            } else {
                auto name = objectAs<xl::Name>(UnderlyingObject_);
                if (!name)
                    raise(automation::err::TypeMismatch);
                text = name->RefersTo();
            }
        } else {
            text = series_values_formula(objectAs<xl::Series>(UnderlyingObject_));
        }
    });
    FormulaRead_ = true;
    if (failed != 0) {
        FormulaHidden_ = true;
        return {};
    }
    return text;
}

std::string ModelPart::seriesValuesReference(const std::string& f)
{
    std::size_t open = f.find('(');
    if (open == std::string::npos)
        return {};
    // Splits the arguments at the commas of the call itself, not at those inside
    // string literals, apostrophe-quoted names, nested parentheses or array constants.
    std::vector<std::string> args(1);
    int depth = 0;
    bool closed = false;
    for (std::size_t i = open + 1; i < f.size() && !closed; ++i) {
        char c = f[i];
        if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            for (; j < f.size(); ++j) {
                if (f[j] == c) {
                    if (j + 1 < f.size() && f[j + 1] == c) {
                        ++j;  // doubled quote inside the literal
                        continue;
                    }
                    break;
                }
            }
            if (j >= f.size())
                return {};
            args.back().append(f, i, j - i + 1);
            i = j;
        } else if (c == '(' || c == '{') {
            ++depth;
            args.back() += c;
        } else if ((c == ')' || c == '}') && depth > 0) {
            --depth;
            args.back() += c;
        } else if (c == ')') {
            closed = true;
        } else if (c == ',' && depth == 0) {
            args.emplace_back();
        } else {
            args.back() += c;
        }
    }
    if (!closed || args.size() < 4 || args[2].empty())
        return {};
    return "=" + args[2];
}

std::string ModelPart::series_values_formula(const xl::SeriesPtr& series)
{
    std::string result;
    KLV_FUNC("series_values_formula", result);
    int32_t type = 0;
    TRK(type = required(series, automation::err::TypeMismatch)->ChartType());
    if (type >= xl::xlSurface && type <= xl::xlSurfaceTopViewWireframe)
        return result;
    TRK(result = seriesValuesReference(series->Formula()));
    return result;
}

std::string ModelPart::Formula()
{
    std::string result;
    KLV_FUNC("Formula[Get]", result);
    std::string oldFormula;
    bool wasRead = false;
    TRK(check_still_exists());
    TRK(oldFormula = Formula_; wasRead = FormulaRead_);
    TRK(Formula_ = get_formula());
    TRK_IF(Formula_ != oldFormula && wasRead) TRK(formula_changed(oldFormula));
    TRK(result = Formula_);
    return result;
}

// A formula read anew that differs from the one read before: parsed again, its item
// known again if it has one, and the change told.
void ModelPart::formula_changed(const std::string& oldFormula)
{
    CheckedForPrecedents_ = false;
    clear_precedents();
    ResultsSet_ = false;
    if (!Formula_.empty()) {
        IsUnknown_ = false;
        Exists_ = true;
        IsConstant_ = false;
        value_ = get_value();
    }
    const std::string newFormula = Formula_;
    FormulaChanged.raise(oldFormula, newFormula);
}

std::string ModelPart::FormulaLocal() const
{
    return KLV_GET("FormulaLocal[Get]", FormulaLocal_);
}

bool ModelPart::CheckedForPrecedents()
{
    bool result = false;
    KLV_FUNC("CheckedForPrecedents[Get]", result);
    // A constant has no precedents to look for.
    TRK_IF(!CheckedForPrecedents_ && !isFormula(Formula()))
        TRK(CheckedForPrecedents_ = true; IsConstant_ = true; clear_precedents());
    TRK(result = CheckedForPrecedents_);
    return result;
}

void ModelPart::setCheckedForPrecedents(bool cfp)
{
    KLV_PROC("CheckedForPrecedents[Let]");
    TRK(CheckedForPrecedents_ = cfp);
    // Parsed anew: what the last parse found no longer holds.
    TRK_IF(!cfp) TRK(clear_precedents(); ResultsSet_ = false; FormulaContainsConstant_ = klvNoConstantInFormula;
                     IntelligentDrillingUsed_ = false);
}

int32_t ModelPart::FormulaContainsConstant() const
{
    return KLV_GET("FormulaContainsConstant[Get]", FormulaContainsConstant_);
}

void ModelPart::setFormulaContainsConstant(int32_t fcc)
{
    KLV_PROC("FormulaContainsConstant[Let]");
    TRK(require(fcc >= klvNoConstantInFormula && fcc <= klvFormulaContainsConstZeroOrOne, engine_error::Invalid);
        FormulaContainsConstant_ = fcc);
}

// ---- Title -----------------------------------------------------------------------------------------

std::string ModelPart::Title() const
{
    return KLV_GET("Title[Get]", Title_);
}

void ModelPart::setTitle(const std::string& ttl)
{
    KLV_PROC("Title[Let]");
    std::string oldTitle;
    TRK(oldTitle = Title_);
    TRK(Title_ = ttl);
    // The handler gets a copy: what it assigns does not change the stored title.
    TRK(std::string newTitle = ttl; TitleChanged.raise(oldTitle, newTitle));
}

std::string ModelPart::get_title()
{
    std::string result;
    KLV_FUNC("get_title", result);
    std::string name;
    xl::RangePtr r;
    trk::ignoreErrors([&] { name = requireRange()->Name()->Name_(); });
    TRK(r = required(range(), automation::err::TypeMismatch));
    if (!name.empty()) {
        result = name;
        return result;
    }
    int32_t row = 0, col = 0;
    xl::WorksheetPtr ws;
    TRK(row = r->Row(); col = r->Column(); ws = r->Worksheet());
    std::string rowLabel, colLabel;
    xl::RangePtr colLabelCell;
    TRK_IF(col != 1) TRK(rowLabel = labelText(ws->Cells(row, 1), xl::xlToRight));
    TRK_IF(row != 1) TRK(colLabelCell = labelCell(ws->Cells(1, col), xl::xlDown); colLabel = textOf(colLabelCell->Text()));
    TRK_IF(isNumberText(rowLabel)) TRK(rowLabel.clear());
    // A number too wide for its column shows as "###": take the label from its value.
    TRK_IF(colLabel.starts_with("##")) TRK(colLabel = numberLabel(colLabelCell->Value()));
    TRK(result = rowLabel.empty() ? "" : colLabel.empty() ? rowLabel : rowLabel + "." + colLabel);
    return result;
}

// ---- Values and results ------------------------------------------------------------------------------

Variant ModelPart::get_value()
{
    Variant result;
    KLV_FUNC("get_value", result);
    // "No value" is Empty for every item without an object, so that an unresolved
    // item never looks changed.
    if (!UnderlyingObject_) {
        TRK(HasError_ = false);
        return result;
    }
    if (ObjectType_ == kRange || ObjectType_ == kPivot) {
        TRK(result = requireRange()->Value());
    } else if (ObjectType_ == kName) {
        TRK(result = name_value());
    } else if (ObjectType_ == kSeries) {
        TRK(result = Variant::null());
    } else {
        TRK_REFUSE(engine_error::NotDrillable);
    }
    TRK(HasError_ = plainValue(result).isError());
    return result;
}

// A defined name's value as seen from its sheet (a book-level name: the first sheet); an
// array, or an area of more than one cell, is no one value.
Variant ModelPart::name_value()
{
    auto name = required(objectAs<xl::Name>(UnderlyingObject_), automation::err::TypeMismatch);
    // A name's formula is read here unless the relative-name check stored it.
    const std::string text = IsRelativeName_ ? Formula_ : name->RefersTo();
    ObjectRef parent = name->Parent();
    xl::WorksheetPtr ws = objectAs<xl::Worksheet>(parent);
    if (auto wb = objectAs<xl::Workbook>(parent))
        ws = wb->Worksheets()->worksheet(1);
    require(ws != nullptr, automation::err::NoObject);
    Variant v = ws->Evaluate(text);
    if (v.isArray())
        v = Variant::null();
    else if (v.isObject()) {
        auto cell = objectAs<xl::Range>(v.object());
        if (!cell || cell->Count() != 1)
            v = Variant::null();
    }
    return v;
}

std::string ModelPart::get_text()
{
    std::string result;
    KLV_FUNC("get_text", result);
    if (!UnderlyingObject_)
        return result;
    if (ObjectType_ == kRange || ObjectType_ == kPivot) {
        TRK(result = textOf(requireRange()->Text()));
        TRK_IF(result.empty() && !value_.isEmpty()) TRK(result = format_value(value_));
    } else if (ObjectType_ == kName) {
        TRK(result = value_.isNull() ? std::string() : format_value(value_));
    } else if (ObjectType_ == kSeries) {
        return result;
    } else {
        TRK_REFUSE(engine_error::NotDrillable);
    }
    TRK_IF(result.starts_with("##")) TRK(result = format_value(value_));
    return result;
}

void ModelPart::SetResultsValues()
{
    KLV_PROC("SetResultsValues");
    if (ResultsSet_)
        return;
    xl::XlReferenceStyle style = xl::xlA1;
    xl::ApplicationPtr app;
    TRK(app = MainModule::ExcelApplication());
    TRK_IF(app) TRK(style = app->ReferenceStyle());
    TRK(check_still_exists());
    if (IsUnknown_) {
        TRK(ResultsSet_ = true);
        return;
    }
    TRK(value_ = get_value());
    TRK(Text_ = get_text());
    if (auto r = range()) {
        TRK(AddressShortLocal_ = r->AddressLocal(false, false, style, false));
        TRK(FormulaLocal_ = FormulaHidden_ ? std::string()
                                           : textOf(style == xl::xlA1 ? r->FormulaLocal() : r->FormulaR1C1Local()));
        TRK(PreviousTitle_ = Title_; Title_ = get_title());
        TRK_IF(Title_ != PreviousTitle_) TRK(TitleChanged.raise(PreviousTitle_, Title_));
    } else if (auto n = objectAs<xl::Name>(UnderlyingObject_)) {
        TRK(AddressShortLocal_ = n->NameLocal());
        TRK_IF(!IsRelativeName_ && !FormulaHidden_)
            TRK(FormulaLocal_ = style == xl::xlA1 ? n->RefersToLocal() : n->RefersToR1C1Local());
        TRK(Title_.clear());
    } else if (auto s = objectAs<xl::Series>(UnderlyingObject_)) {
        TRK(AddressShortLocal_ = AddressShort_);
        TRK(FormulaLocal_ = FormulaHidden_ ? std::string() : (style == xl::xlA1 ? s->FormulaLocal() : s->FormulaR1C1Local()));
        TRK(Title_.clear());
    } else {
        TRK_REFUSE(engine_error::NotDrillable);
    }
    TRK(ResultsSet_ = true);
    TRK(AfterSetResults.raise());
}

bool ModelPart::ResultsSet() const
{
    return KLV_GET("ResultsSet[Get]", ResultsSet_);
}

void ModelPart::ForceResultsRecalc()
{
    KLV_PROC("ForceResultsRecalc");
    TRK(ResultsSet_ = false);
}

Variant ModelPart::value() const
{
    return KLV_GET("Value[Get]", value_);
}

std::string ModelPart::Text() const
{
    return KLV_GET("Text[Get]", Text_);
}

namespace {
bool valuesDiffer(const Variant& a, const Variant& b)
{
    if (a.type() != b.type())
        return true;
    if (a.isObject()) {
        if (automation::typeName(a) != automation::typeName(b))
            return true;
        return valuesDiffer(plainValue(a), plainValue(b)) ;
    }
    if (a.isNull())
        return false;
    return !(a == b);
}
}  // namespace

void ModelPart::CheckForChanges()
{
    KLV_PROC("CheckForChanges");
    bool changed = false;
    Variant newValue;
    std::optional<std::string> newFormula;
    std::string newText;
    TRK(check_still_exists());
    TRK_IF(FormulaRead_) TRK(newFormula = get_formula());
    TRK_IF(newFormula && *newFormula != Formula_) TRK(Formula_ = *newFormula; changed = true);
    TRK(newValue = get_value());
    TRK_IF(valuesDiffer(newValue, value_)) TRK(const Variant oldValue = value_; ValueChanged.raise(oldValue, newValue);
                                               value_ = newValue; changed = true);
    TRK(newText = get_text());
    TRK_IF(newText != Text_) TRK(Text_ = newText; changed = true);
    TRK_IF(changed) TRK(ResultsSet_ = false; CheckedForPrecedents_ = false; clear_precedents());
}

std::shared_ptr<ModelParts> ModelPart::AllPrecedents()
{
    std::shared_ptr<ModelParts> result;
    KLV_FUNC("AllPrecedents[Get]", result);
    TRK_IF(IntelligentDrillingUsed_) TRK(result = AllPrecedents_);
    else TRK(AllPrecedents_ = nullptr; result = DirectPrecedents_);
    return result;
}

void ModelPart::setAllPrecedents(std::shared_ptr<ModelParts> AllPrec)
{
    KLV_PROC("AllPrecedents[Set]");
    TRK(AllPrecedents_ = std::move(AllPrec));
}

void ModelPart::check_still_exists()
{
    KLV_PROC("check_still_exists");
    bool alive = false;
    if (UnderlyingObject_)
        alive = trk::ignoreErrors([&] { (void)applicationOf(UnderlyingObject_); }) == 0;
    if (alive)
        return;
    bool rebound = false;
    if (ObjectType_ == kRange && Workbook_) {
        xl::RangePtr found;
        trk::ignoreErrors([&] {
            auto ws = Workbook_->Worksheets()->worksheet(WorkSheetName_);
            if (ws)
                found = ws->Range(AddressShort_);
        });
        if (found) {
            rebound = true;
            TRK(UnderlyingObject_ = found);
            trk::ignoreErrors([&] {
                ObjectRef obj = found;
                Create(obj, kRange);
            });
            trk::ignoreErrors([&] { SetResultsValues(); });
        }
    }
    if (!rebound) {
        TRK(UnderlyingObject_ = nullptr;
            Exists_ = false;
            IsUnknown_ = true;
            IsConstant_ = true;
            clear_precedents();
            CheckedForPrecedents_ = true;
            value_ = Variant();
            Text_.clear();
            Title_.clear());
    }
}

// ---- Selecting ------------------------------------------------------------------------------------------

int32_t ModelPart::SelectItem()
{
    int32_t result = klvSelectOK;
    KLV_FUNC("SelectItem", result);
    TRK(check_still_exists());
    if (!Workbook_)
        TRK(result = klvBookNotOpen);
    else if (IsUnknown_)
        TRK(result = klvNotSelectableObject);
    else if (ObjectType_ == kRange || ObjectType_ == kPivot)
        TRK(result = select_range());
    else if (ObjectType_ == kSeries)
        TRK(result = select_series());
    else
        TRK(result = klvNotSelectableObject);
    return result;
}

int32_t ModelPart::select_range()
{
    int32_t result = klvSelectOK;
    KLV_FUNC("select_range", result);
    bool hidden = false;
    TRK(hidden = rangeHidden(requireRange()));
    if (hidden) {
        bool unhide = false;
        std::string password;
        ObjectRef container;
        // The item's sheet, by its name, or the range's own when it was renamed.
        trk::ignoreErrors([&] { container = Workbook_->Sheets()->Item(WorkSheetName_); });
        if (!container)
            trk::ignoreErrors([&] { container = requireRange()->Worksheet(); });
        TRK(AskToUnhide.raise(UnderlyingObject_, AddressShortLocal_, container, unhide, password));
        if (!unhide) {
            result = klvItemHidden;
            return result;
        }
        xl::RangePtr r = range();
        if (!r) {
            result = klvNotSelectableObject;
            return result;
        }
        if (!password.empty())
            trk::ignoreErrors([&] {
                xl::SheetPtr s;
                trk::ignoreErrors([&] { s = Workbook_->Sheets()->Item(WorkSheetName_); });
                if (!s)
                    s = r->Worksheet();
                s->Unprotect(password);
            });
        trk::ignoreErrors([&] { r->Worksheet()->setVisible(int32_t(xl::xlSheetVisible)); });
        trk::ignoreErrors([&] { r->EntireColumn()->setHidden(false); });
        trk::ignoreErrors([&] { r->EntireRow()->setHidden(false); });
        TRK(hidden = rangeHidden(r));
        if (hidden) {
            result = klvCouldNotUnhide;
            return result;
        }
    }
    bool centred = false;
    TRK(centred = centre_range_in_window(requireRange()));
    TRK(result = centred ? klvSelectOK : klvNotSelectableObject);
    return result;
}

bool ModelPart::centre_range_in_window(const xl::RangePtr& r)
{
    xl::ApplicationPtr app = MainModule::ExcelApplication();
    if (!app && r)
        trk::ignoreErrors([&] { app = r->Application(); });
    if (!app || !r)
        return false;
    HostSwitchesOff off(app);
    return trk::ignoreErrors([&] {
               app->Goto(Variant(ObjectRef(r)), true);
               auto window = app->ActiveWindow();
               auto pane = window->ActivePane();
               auto visible = pane->VisibleRange();
               const double rows = static_cast<double>(visible->Rows()->Count());
               const double cols = static_cast<double>(visible->Columns()->Count());
               const double top = automation::roundHalfEven(visible->Row() - rows / 2);
               const double left = automation::roundHalfEven(visible->Column() - cols / 2);
               window->setScrollColumn(static_cast<int32_t>(std::clamp(left, 1.0, double(xl::kMaxColumns))));
               window->setScrollRow(static_cast<int32_t>(std::clamp(top, 1.0, double(xl::kMaxRows))));
               if (!app->Intersect(r, pane->VisibleRange())) {
                   app->Goto(Variant(ObjectRef(r)), true);
                   pane->SmallScroll(0, 1, 0, 1);
                   if (!app->Intersect(r, pane->VisibleRange()))
                       app->Goto(Variant(ObjectRef(r)), true);
               }
           }) == 0;
}

int32_t ModelPart::select_series()
{
    int32_t result = klvSelectOK;
    KLV_FUNC("select_series", result);
    auto series = objectAs<xl::Series>(UnderlyingObject_);
    if (!series) {
        result = klvNotSelectableObject;
        return result;
    }
    ObjectRef sheetRef;
    // The sheet by its name; when it was renamed, the sheet that holds the series now.
    trk::ignoreErrors([&] { sheetRef = Workbook_->Sheets()->Item(WorkSheetName_); });
    if (!sheetRef)
        trk::ignoreErrors([&] {
            auto chart = series->Parent();
            if (auto co = objectAs<xl::ChartObject>(chart->Parent()))
                sheetRef = co->Parent();
            else
                sheetRef = chart;
        });
    auto sheet = objectAs<xl::Sheet>(sheetRef);
    if (!sheet || !series) {
        result = klvNotSelectableObject;
        return result;
    }
    int32_t visible = xl::xlSheetVisible;
    TRK(visible = sheet->Visible());
    if (visible != xl::xlSheetVisible) {
        bool unhide = false;
        std::string password;  // not used for a sheet
        std::string sheetName;
        TRK(sheetName = sheet->Name());
        // One sheet variable passed twice: a handler that assigns either changes the sheet.
        TRK(AskToUnhide.raise(sheetRef, sheetName, sheetRef, unhide, password));
        if (!unhide) {
            result = klvItemHidden;
            return result;
        }
        sheet = objectAs<xl::Sheet>(sheetRef);
        if (!sheet) {
            result = klvNotSelectableObject;
            return result;
        }
        trk::ignoreErrors([&] { sheet->setVisible(int32_t(xl::xlSheetVisible)); });
        TRK(visible = sheet->Visible());
        if (visible != xl::xlSheetVisible) {
            result = klvCouldNotUnhide;
            return result;
        }
    }
    // A chart object renamed or removed meanwhile gives a defined answer, not a report.
    int32_t failed = trk::ignoreErrors([&] {
        sheet->Select();
        sheet->Activate();
        if (!EmbeddedChartName_.empty()) {
            xl::ChartObjectPtr co;
            if (auto ws = std::dynamic_pointer_cast<xl::Worksheet>(sheet))
                trk::ignoreErrors([&] { co = ws->ChartObjects(Variant(EmbeddedChartName_)); });
            if (!co)
                co = objectAs<xl::ChartObject>(series->Parent()->Parent());
            co->Activate();
            series->Application()->ActiveChart()->ChartArea()->Select();
        }
        series->Select();
    });
    result = failed == 0 ? klvSelectOK : klvNotSelectableObject;
    return result;
}

}  // namespace klv
