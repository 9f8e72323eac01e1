// ModelPart: the item's value and text, the results shown for it, and the changes
// found since they were read.

#include "engine/model/model_part.h"

#include "engine/errortrap/procedure.h"
#include "engine/model/main_module.h"
#include "engine/model/model_part_support.h"

#include <xl/application.h>
#include <xl/cell_place.h>
#include <xl/format_text.h>
#include <xl/name.h>
#include <xl/range.h>
#include <xl/series.h>
#include <xl/sheets.h>
#include <xl/workbook.h>
#include <xl/worksheet.h>

#include <optional>

TRK_MODULE("ModelPart")

namespace klv {

using namespace modelpart;
using automation::ObjectRef;
using automation::objectAs;
using automation::Variant;

namespace {

// A cell held as a value reads through to the cell's own value.
Variant plainValue(const Variant& v)
{
    if (auto r = xl::rangeIn(v))
        return r->Value();
    return v;
}

// Number and date texts of the fallback display: "Short Date" for a date, "0.00" otherwise.
std::string format_value(const Variant& raw)
{
    Variant v = plainValue(raw);
    // No value (a name over a cell of a book that is not open, whose link saved none) is
    // no number: the item shows that it has none, not 0.
    if (v.isEmpty())
        return {};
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

// A range's text as its item shows it, mended in place: the host's, or the value formatted
// where the host shows none or "###" (a column too narrow for the number).
void rangeText(std::string& text, const Variant& value)
{
    if ((text.empty() && !value.isEmpty()) || text.starts_with("##"))
        text = format_value(value);
}

}  // namespace

bool ModelPart::HasError() const
{
    return KLV_GET("HasError[Get]", HasError_);
}

void ModelPart::setHasError(bool err)
{
    KLV_PROC("HasError[Let]");
    TRK(HasError_ = err);
}

Variant ModelPart::get_value()
{
    Variant result;
    KLV_FUNC("get_value", result);
    // "No value" is Empty for every item without an object, so that an unresolved
    // item never looks changed.
    if (!bound()) {
        TRK(HasError_ = false);
        return result;
    }
    if (kind_ == Kind::Range || kind_ == Kind::Pivot) {
        TRK(result = heldByPlace() ? cell().Value() : requireRange()->Value());
    } else if (kind_ == Kind::Name) {
        bool carriesError = false;
        TRK(result = nameValue(carriesError));
        TRK(HasError_ = carriesError);
        return result;
    } else if (kind_ == Kind::Series) {
        TRK(result = Variant::null());
    } else {
        TRK_REFUSE(engine_error::NotDrillable);
    }
    TRK(HasError_ = plainValue(result).isError());
    return result;
}

// A defined name's value as seen from its sheet (a book-level name: the first sheet); an
// array, or an area of more than one cell, is no one value. `carriesError`: the value is
// an error, or one of its several values is.
Variant ModelPart::nameValue(bool& carriesError)
{
    auto name = required(keptName(), automation::err::TypeMismatch);
    // A name's formula is read here unless the relative-name check stored it.
    const std::string text = IsRelativeName_ ? formula_.text(formulaKind_) : name->RefersTo();
    xl::WorksheetPtr ws = name->parentWorksheet();
    if (auto wb = name->parentWorkbook())
        ws = wb->Worksheets()->worksheet(1);
    // A relative name, or one reading one, is evaluated where the cell of its book that
    // uses it stands.
    int32_t row = 0, column = 0;
    const xl::RangePtr& at = rare().ParentRange;
    const xl::WorksheetPtr atSheet = IsRelativeName_ && at ? at->Worksheet() : nullptr;
    if (atSheet && ws && atSheet->workbook()->FullName() == ws->workbook()->FullName()) {
        ws = atSheet;
        row = at->Row();
        column = at->Column();
    }
    require(ws != nullptr, automation::err::NoObject);
    const auto evaluate = [&](const std::string& f) { return row > 0 ? ws->Evaluate(f, row, column) : ws->Evaluate(f); };
    Variant v = evaluate(text);
    // A reference across a span of sheets (Jan:Mar!$B$2) evaluates to #REF! on its own,
    // as no one cell holds it; like a block it has several values.
    bool cells = false;  // several cells: a block or a span
    if (v.isError() && v.errorCode() == automation::xlerr::Ref && text.starts_with('=')) {
        const Variant reference = evaluate("=ISREF(" + text.substr(1) + ")");
        cells = reference.isBool() && reference.boolean();
    }
    carriesError = v.isError() && !cells;
    if (v.isArray()) {
        for (const Variant& item : v.array().items())
            carriesError = carriesError || item.isError();
        v = Variant::null();
    } else if (v.isObject()) {
        auto cell = xl::rangeIn(v);
        cells = cell && cell->Count() != 1 && text.starts_with('=');
        if (!cell || cell->Count() != 1)
            v = Variant::null();
        else
            carriesError = cell->Value().isError();
    }
    // The sum of several cells is an error where one of them holds one.
    if (cells) {
        v = Variant::null();
        carriesError = evaluate("=SUM(" + text.substr(1) + ")").isError();
    }
    return v;
}

std::string ModelPart::get_text() const
{
    std::string result;
    KLV_FUNC("get_text", result);
    if (!bound())
        return result;
    const Variant value = value_;
    if (kind_ == Kind::Range || kind_ == Kind::Pivot) {
        TRK(result = heldByPlace() ? cell().Text() : textOf(requireRange()->Text()); rangeText(result, value));
    } else if (kind_ == Kind::Name) {
        TRK(result = value.isNull() ? std::string() : format_value(value));
    } else if (kind_ == Kind::Series) {
        return result;
    } else {
        TRK_REFUSE(engine_error::NotDrillable);
    }
    TRK_IF(result.starts_with("##")) TRK(result = format_value(value));
    return result;
}

void ModelPart::SetResultsValues()
{
    KLV_PROC("SetResultsValues");
    if (ResultsSet_)
        return;
    xl::XlReferenceStyle style = xl::xlA1;
    TRK(style = MainModule::referenceStyle());
    TRK(check_still_exists());
    if (IsUnknown_) {
        TRK(ResultsSet_ = true);
        return;
    }
    TRK(value_ = get_value());
    TRK(setRare(&Rarely::Text, get_text()); textRead_ = true);
    if (boundToRange()) {
        TRK(setRare(&Rarely::AddressShortLocal, addressShortLocal(style)));
        TRK(setRare(&Rarely::FormulaLocal, FormulaHidden_ ? std::string() : formulaLocal(style)));
        TRK(setRare(&Rarely::PreviousTitle, rare().Title); setRare(&Rarely::Title, get_title()));
        TRK_IF(rare().Title != rare().PreviousTitle)
            TRK(tell(&Events::TitleChanged, rare_->PreviousTitle, rare_->Title));
    } else if (auto n = keptName()) {
        TRK(setRare(&Rarely::AddressShortLocal, n->NameLocal()));
        TRK_IF(!IsRelativeName_ && !FormulaHidden_)
            TRK(setRare(&Rarely::FormulaLocal, style == xl::xlA1 ? n->RefersToLocal() : n->RefersToR1C1Local()));
        TRK(setRare(&Rarely::Title, {}));
    } else if (auto s = keptSeries()) {
        TRK(setRare(&Rarely::AddressShortLocal, addressShort()));
        TRK(setRare(&Rarely::FormulaLocal,
                    FormulaHidden_ ? std::string() : (style == xl::xlA1 ? s->FormulaLocal() : s->FormulaR1C1Local())));
        TRK(setRare(&Rarely::Title, {}));
    } else {
        TRK_REFUSE(engine_error::NotDrillable);
    }
    TRK(ResultsSet_ = true);
    TRK(tell(&Events::AfterSetResults));
}

void ModelPart::readShownTexts(ShownTexts& result)
{
    KLV_PROC("readShownTexts");
    result.Text.clear();
    result.AddressShortLocal.clear();
    result.FormulaLocal.clear();
    result.Title.clear();
    result.Value = Variant();
    if (ResultsSet_ || rare_) {
        TRK(SetResultsValues());
        TRK(result = {shownText(), rare().AddressShortLocal, rare().FormulaLocal, rare().Title, value_.get()});
        return;
    }
    xl::XlReferenceStyle style = xl::xlA1;
    TRK(style = MainModule::referenceStyle());
    TRK(check_still_exists());
    if (IsUnknown_)
        return;
    if (heldByPlace() && (kind_ == Kind::Range || kind_ == Kind::Pivot)) {
        // The value and its text from one look at the cell.
        xl::CellPlace::Contents contents;
        TRK(contents = cell().contents());
        // A cell's own value is never a range: no reading through.
        TRK(value_ = contents.value; HasError_ = contents.value.isError(); result.Value = value_.get());
        TRK(result.Text = std::move(contents.text); rangeText(result.Text, contents.value));
    } else {
        TRK(value_ = get_value(); result.Value = value_.get());
        TRK(result.Text = get_text());
    }
    if (boundToRange()) {
        TRK(result.AddressShortLocal = addressShortLocal(style));
        // A drilled constant's node shows "(Input)", its formula's text only where it holds
        // an error: half a drill map's nodes and nearly all an inputs map's need none.
        const bool input = CheckedForPrecedents_ && IsConstant_ && !HasError_;
        TRK_IF(!FormulaHidden_ && !input) TRK(result.FormulaLocal = formulaLocal(style));
        TRK(result.Title = get_title());
    } else if (auto n = keptName()) {
        TRK(result.AddressShortLocal = n->NameLocal());
        TRK_IF(!IsRelativeName_ && !FormulaHidden_)
            TRK(result.FormulaLocal = style == xl::xlA1 ? n->RefersToLocal() : n->RefersToR1C1Local());
    } else if (auto s = keptSeries()) {
        TRK(result.AddressShortLocal = addressShort());
        TRK_IF(!FormulaHidden_) TRK(result.FormulaLocal = style == xl::xlA1 ? s->FormulaLocal() : s->FormulaR1C1Local());
    } else {
        TRK_REFUSE(engine_error::NotDrillable);
    }
}

std::string ModelPart::addressShortLocal(xl::XlReferenceStyle style) const
{
    if (heldByPlace())
        return cell().Address(false, false, style, false);
    return requireRange()->AddressLocal(false, false, style, false);
}

std::string ModelPart::formulaLocal(xl::XlReferenceStyle style) const
{
    if (heldByPlace())
        return style == xl::xlA1 ? cell().Formula() : cell().FormulaR1C1();
    const xl::RangePtr r = requireRange();
    return textOf(style == xl::xlA1 ? r->FormulaLocal() : r->FormulaR1C1Local());
}

ModelPart::Glance ModelPart::glance()
{
    Glance result;
    KLV_FUNC("glance", result);
    TRK_IF(!ResultsSet_) TRK(check_still_exists());
    TRK_IF(!ResultsSet_ && !IsUnknown_) TRK(value_ = get_value());
    TRK(result.value = value_.get());
    // A text not read yet is read to tell, and left unread: keeping it takes a record.
    TRK(result.textEmpty = textRead_ ? rare().Text.empty() : !objectAlive() || get_text().empty());
    return result;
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
    return KLV_GET("Value[Get]", value_.get());
}

std::string ModelPart::Text() const
{
    return KLV_GET("Text[Get]", shownText());
}

// Read when first asked for: a drill shows few of the items it makes. An item whose
// object has gone meanwhile shows none.
const std::string& ModelPart::shownText() const
{
    if (!textRead_) {
        textRead_ = true;
        std::string text = objectAlive() ? get_text() : std::string();
        if (!text.empty()) {
            if (!rare_)
                rare_ = std::make_unique<Rarely>();
            rare_->Text = std::move(text);
        }
    }
    return rare().Text;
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
    std::optional<KeptFormula> newFormula;
    std::string newText;
    TRK(check_still_exists());
    TRK_IF(FormulaRead_) TRK(newFormula = get_formula());
    TRK_IF(newFormula && !formula_.holds(formulaKind_, *newFormula)) TRK(keepFormula(*newFormula); changed = true);
    TRK(newValue = get_value());
    TRK_IF(valuesDiffer(newValue, value_))
        TRK(const Variant oldValue = value_; tell(&Events::ValueChanged, oldValue, newValue); value_ = newValue;
            changed = true);
    // A text never read has nothing to compare with: it is read fresh when asked for.
    TRK_IF(textRead_) TRK(newText = get_text());
    TRK_IF(textRead_ && newText != rare().Text) TRK(setRare(&Rarely::Text, newText); changed = true);
    TRK_IF(changed) TRK(ResultsSet_ = false; CheckedForPrecedents_ = false; clear_precedents());
}

}  // namespace klv
