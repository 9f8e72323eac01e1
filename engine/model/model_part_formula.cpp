// ModelPart: the item's formula (a cell's, a name's, a series' values), whether it
// holds constants, and the precedent lists a parse of it fills.

#include "engine/model/model_part.h"

#include "engine/errortrap/procedure.h"
#include "engine/model/main_module.h"
#include "engine/model/model_part_support.h"
#include "engine/model/model_parts.h"

#include <xl/cell_place.h>
#include <xl/chart.h>
#include <xl/name.h>
#include <xl/range.h>
#include <xl/series.h>
#include <xl/workbook.h>
#include <xl/worksheet.h>

// Reads the item's formula from the host according to its kind, keeps it, and compares it with the
// one read before. get_formula picks the source: a cell by its place or its range, a pivot, a
// name, or else a series' values argument. readFormula wraps it, keeping the result and calling
// formulaChanged when the text differs. CheckedForPrecedents gates the parse: an item with no
// formula is marked constant, and clearing the flag drops what the last parse found.
TRK_MODULE("ModelPart")

namespace klv {

using namespace modelpart;
using automation::objectAs;

void ModelPart::clear_precedents()
{
    KLV_PROC("clear_precedents");
    TRK(DirectPrecedents_ = nullptr);
    TRK_IF(rare().AllPrecedents) TRK(setAllPrecedents(nullptr));
}

bool ModelPart::IsConstant() const
{
    // True only once the item has been checked for precedents; IsConstant_ alone is not enough.
    return KLV_GET("IsConstant[Get]", CheckedForPrecedents_ && IsConstant_);
}

void ModelPart::setIsConstant(bool iconst)
{
    KLV_PROC("IsConstant[Let]");
    TRK(IsConstant_ = iconst);
}

bool ModelPart::HasConstant() const
{
    // Unlike IsConstant, this does not wait for the check for precedents.
    return KLV_GET("HasConstant[Get]", FormulaContainsConstant_ != klvNoConstantInFormula || IsConstant_);
}

// An unbound item gives an empty formula but still counts as read. Any error while reading is
// swallowed: the item is marked hidden and the formula comes back empty. Only an item of unknown
// kind raises.
KeptFormula ModelPart::get_formula()
{
    if (!bound()) {
        FormulaRead_ = true;
        return {};
    }
    if (!knownKind())
        raise(engine_error::NotDrillable);
    KeptFormula text;
    int32_t failed = trk::ignoreErrors([&] {
        if (kind_ == Kind::Range && heldByPlace()) {
            const xl::CellPlace here = cell();
            // Where the host gives a formula shape, it is kept in place of the text.
            if (xl::FormulaShape shape = here.formulaShape())
                text = std::move(shape);
            else
                text = here.Formula();
        } else if (kind_ == Kind::Range) {
            const xl::RangePtr r = requireRange();
            if (xl::FormulaShape shape = r->formulaShape())
                text = std::move(shape);
            else
                text = r->Formula().toString();
        } else if (kind_ == Kind::Pivot) {
            text = MainModule::inpivottable(requireRange());
        } else if (kind_ == Kind::Name) {
            // A relative name's text comes from the kept formula, after check_relative_name.
            if (IsRelativeName_) {
                check_relative_name();
                text = formula_.text(formulaKind_);
            } else {
                auto name = keptName();
                if (!name)
                    raise(automation::err::TypeMismatch);
                text = name->RefersTo();
            }
        } else {
            text = series_values_formula(keptSeries());
        }
    });
    FormulaRead_ = true;
    if (failed != 0) {
        FormulaHidden_ = true;
        return {};
    }
    return text;
}

// Returns the third argument of the first call in f, with "=" put before it. For
// "=SERIES('S'!$A$1,'S'!$B$1:$B$3,'S'!$C$1:$C$3,1)" the arguments are 'S'!$A$1, 'S'!$B$1:$B$3,
// 'S'!$C$1:$C$3 and 1, so the result is ='S'!$C$1:$C$3. Spaces within an argument are kept.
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
        // A quoted run is copied whole, and a doubled quote does not end it.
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
            // A literal with no closing quote gives an empty result.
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
    // For "=SERIES(,,{1,2},1)" the braces raise the depth, so args[2] is {1,2}. Fewer than four
    // arguments, or an empty third one, give an empty result.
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
    // A surface chart, any type from xlSurface to xlSurfaceTopViewWireframe, gives an empty
    // formula.
    if (type >= xl::xlSurface && type <= xl::xlSurfaceTopViewWireframe)
        return result;
    TRK(result = seriesValuesReference(series->Formula()));
    return result;
}

std::string ModelPart::Formula()
{
    std::string result;
    KLV_FUNC("Formula[Get]", result);
    TRK(result = readFormula().text());
    return result;
}

KeptFormula ModelPart::readFormula()
{
    KeptFormula result;
    KLV_FUNC("Formula[Get]", result);
    // FormulaRead_ is taken before get_formula sets it, so the first read of an item never counts
    // as a change.
    bool wasRead = false;
    TRK(check_still_exists());
    TRK(wasRead = FormulaRead_; result = get_formula());
    // A formula that differs from the one read before is told with that one as the old.
    TRK_IF(wasRead && !formula_.holds(formulaKind_, result))
        TRK(const std::string old = formula_.text(formulaKind_); keepFormula(result); formulaChanged(old));
    else TRK(keepFormula(result));
    return result;
}

// A formula read anew that differs from the one read before: parsed again, its item
// known again if it has one, and the change told.
void ModelPart::formulaChanged(const std::string& oldFormula)
{
    // The parse state is reset before listeners are told, so they see the item as needing a new
    // parse. A non-empty formula also marks the item known and existing, not constant, and reads
    // its value again.
    CheckedForPrecedents_ = false;
    clear_precedents();
    ResultsSet_ = false;
    if (!formula_.empty(formulaKind_)) {
        IsUnknown_ = false;
        Exists_ = true;
        IsConstant_ = false;
        value_ = get_value();
    }
    const std::string newFormula = formula_.text(formulaKind_);
    tell(&Events::FormulaChanged, oldFormula, newFormula);
}

std::string ModelPart::FormulaLocal() const
{
    return KLV_GET("FormulaLocal[Get]", rare().FormulaLocal);
}

bool ModelPart::CheckedForPrecedents()
{
    bool result = false;
    // The readFormula call here may itself fire formulaChanged.
    KLV_FUNC("CheckedForPrecedents[Get]", result);
    // A constant has no precedents to look for.
    TRK_IF(!CheckedForPrecedents_ && !readFormula().isFormula())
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
                     IntelligentDrillingUsed_ = false; parseNote_ = ParseNote::None;
                     errorsReadApart_ = false);
}

int32_t ModelPart::FormulaContainsConstant() const
{
    return KLV_GET("FormulaContainsConstant[Get]", FormulaContainsConstant_);
}

void ModelPart::setFormulaContainsConstant(int32_t fcc)
{
    KLV_PROC("FormulaContainsConstant[Let]");
    // Accepts only values from klvNoConstantInFormula to klvFormulaContainsConstZeroOrOne.
    TRK(require(fcc >= klvNoConstantInFormula && fcc <= klvFormulaContainsConstZeroOrOne, engine_error::Invalid);
        FormulaContainsConstant_ = fcc);
}

std::shared_ptr<ModelParts> ModelPart::AllPrecedents()
{
    std::shared_ptr<ModelParts> result;
    KLV_FUNC("AllPrecedents[Get]", result);
    // Without intelligent drilling, this getter also clears the stored full list and returns the
    // direct precedents.
    TRK_IF(IntelligentDrillingUsed_) TRK(result = rare().AllPrecedents);
    else TRK(setRare(&Rarely::AllPrecedents, {}); result = DirectPrecedents_);
    return result;
}

void ModelPart::setAllPrecedents(std::shared_ptr<ModelParts> AllPrec)
{
    KLV_PROC("AllPrecedents[Set]");
    TRK(setRare(&Rarely::AllPrecedents, std::move(AllPrec)));
}

}  // namespace klv
