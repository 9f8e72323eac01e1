#pragma once
// One analysed item: a cell or block of cells, a cell inside a pivot table, a
// defined name, a chart series, or a link to another application. An item is
// bound to at most one object of the spreadsheet host and caches what it shows of
// it (formula, value, display text, local address, title); an item without an
// object (a reference into a book that is not open, a name not defined, a link) is
// unresolved and keeps the texts under which it was met.
//
// Creating an item, in this order: a new object, setParentRange where a cell's
// formula referred to it, Create, the stored texts of an unresolved item
// (setWorkBookPath, setWorkBookName, setWorkSheetName), then AddExisting into a
// ModelParts, whose first read of UniqueKey fixes the key for good. ModelPart::make
// does the first three steps in one call.
//
// Precedent lists are shared references: see model_part_graph.h for how a drill's
// result, which may hold cycles, is released.

#include "engine/model/compact_text.h"
#include "engine/model/compact_value.h"
#include "engine/model/kept_formula.h"
#include "engine/model/model_part_home.h"
#include "engine/model/model_part_index.h"
#include "engine/model/model_types.h"

#include <automation/event.h>
#include <automation/object.h>
#include <automation/variant.h>

#include <xl/constants.h>
#include <xl/fwd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace xl {
class CellPlace;
}

namespace klv {

class ModelParts;
class ModelPartGraph;

class ModelPart : public automation::Object {
public:
    ModelPart();
    ~ModelPart() override;
    std::string TypeName() const override { return "ModelPart"; }

    // A new item, its parent range assigned and Create run.
    static std::shared_ptr<ModelPart> make(automation::ObjectRef obj, const std::string& likelyType,
                                           const std::string& unknownName = {}, xl::RangePtr parentRange = nullptr);
    // The item make(<the cell's one-cell range>, "Range") gives, without making the range.
    static std::shared_ptr<ModelPart> make(const xl::CellPlace& cell);

    // ---- Events -----------------------------------------------------------------
    // Few items are ever listened to: an item's events are made when first asked for,
    // and raising one nobody asked for costs nothing.
    using TitleChangedEvent = automation::Event<const std::string&, std::string&>;  // (OldTitle, NewTitle)
    // (HiddenObject, LocalAddress, ContainerSheet, Unhide, SheetPassword)
    using AskToUnhideEvent =
        automation::Event<automation::ObjectRef&, const std::string&, automation::ObjectRef&, bool&, std::string&>;
    using FormulaChangedEvent = automation::Event<const std::string&, const std::string&>;  // (OldFormula, NewFormula)
    using ValueChangedEvent =
        automation::Event<const automation::Variant&, const automation::Variant&>;  // (OldValue, NewValue)
    // NewTitle may be the item's own title field: a handler that assigns it renames the item.
    TitleChangedEvent& TitleChanged() { return events().TitleChanged; }
    // For a range HiddenObject is the item's own underlying object.
    AskToUnhideEvent& AskToUnhide() { return events().AskToUnhide; }
    automation::Event<>& AfterSetResults() { return events().AfterSetResults; }
    FormulaChangedEvent& FormulaChanged() { return events().FormulaChanged; }
    ValueChangedEvent& ValueChanged() { return events().ValueChanged; }

    // ---- Kinds and creation ---------------------------------------------------------
    // LikelyType is "Range", "Pivot Table", "Name", "Series" or "!LINK"; Obj may be null.
    void Create(automation::ObjectRef& Obj, const std::string& LikelyType, const std::string& UnknownName = {});
    void Create(automation::ObjectRef&& Obj, const std::string& LikelyType, const std::string& UnknownName = {})
    {
        Create(Obj, LikelyType, UnknownName);
    }
    std::string ObjectType() const;
    // Runs the existence check first. A cell of an open book is held by its place: its
    // range is made when asked for, a new object at each call.
    automation::ObjectRef UnderlyingObject();
    xl::RangePtr underlyingRange();  // the same as a range; null for an object of another kind
    xl::WorkbookPtr Workbook() const;
    // The sheet of the item's book named WorkSheetName; null when there is none.
    automation::ObjectRef Sheet();
    xl::ApplicationPtr ExcelApplication() const;

    bool IsConstant() const;
    void setIsConstant(bool iconst);
    bool HasConstant() const;
    bool HasError() const;
    void setHasError(bool err);  // for the engine's own classes
    bool Exists() const { return Exists_; }
    void setExists(bool new_Exists) { Exists_ = new_Exists; }
    bool IntelligentDrillingUsed() const { return IntelligentDrillingUsed_; }
    void setIntelligentDrillingUsed(bool v) { IntelligentDrillingUsed_ = v; }
    bool FormulaHidden() const { return FormulaHidden_; }
    // What the last parse found that the item's node tells beside its formula.
    enum class ParseNote : uint8_t {
        None,
        RefersToMissing,  // an undefined name, or #REF! where a reference stood
        ValueNotFound,    // a lookup's value is not in its table
        NoCellUsed,       // what intelligent drilling kept of the formula names no cell
    };
    ParseNote parseNote() const { return parseNote_; }
    void setParseNote(ParseNote note) { parseNote_ = note; }
    // The last parse met a function that passes an error on apart from what it names (a
    // lookup, INDEX, MATCH, IFERROR, IFNA): trace error asks the parser for the paths.
    bool errorsReadApart() const { return errorsReadApart_; }
    void setErrorsReadApart(bool v) { errorsReadApart_ = v; }
    std::shared_ptr<ModelParts> DirectPrecedents() const { return DirectPrecedents_; }
    // The same without a share of the list, which the item holds meanwhile.
    const ModelParts* directPrecedentList() const { return DirectPrecedents_.get(); }
    void setDirectPrecedents(std::shared_ptr<ModelParts> new_DirectPrecedents)
    {
        DirectPrecedents_ = std::move(new_DirectPrecedents);
    }

    // ---- Place names and addresses --------------------------------------------------
    bool LocalFile() const;
    std::string WorkBookPath() const;
    void setWorkBookPath(const std::string& wbk);  // unresolved items only; else 0x80040004 to the caller
    std::string WorkBookFullName() const;
    std::string WorkBookName() const;
    void setWorkBookName(const std::string& wbk);
    std::string WorkSheetName() const;
    void setWorkSheetName(const std::string& sht);
    std::string EmbeddedChartName() const;
    std::string AddressShort() const;
    void setAddressShort(const std::string& addr);
    std::string AddressShortLocal() const;
    std::string AddressLong(int32_t Qualifier) const;
    std::string AddressLongLocal(int32_t Qualifier) const;
    // AddressLongLocal told from the given short local address (readShownTexts' own),
    // appended to `to`.
    void appendAddressLongLocal(std::string& to, int32_t Qualifier, const std::string& shortLocal) const;
    // The qualifier the item's address needs to be told apart from where `reference`
    // stands: its folder (only `withPath`) where the books' folders differ, else its book
    // where the books differ, else its sheet where the sheets differ; 0 on the same sheet.
    int32_t qualifierAgainst(const ModelPart& reference, bool withPath) const;
    bool IsUnknown() const;
    void setIsUnknown(bool unk);

    // ---- Identity ---------------------------------------------------------------------
    std::string UniqueKey();
    // The key as its first read fixed it, without a copy; empty before that read.
    const std::string& fixedKey() const { return rare().UniqueKey; }
    // Where the item stands when it is one cell of an open book: its identity in
    // collections, in place of the key text (see model_part_index.h). Empty otherwise.
    CellKey cellKey() const { return keyedByPlace_ ? CellKey{home_->sheetData.get(), place_.row, place_.col} : CellKey{}; }
    // AddressShort is the cell of cellKey ("C2"): a printer can write it from the key.
    bool addressIsCellKey() const { return keyedByPlace_ && addressFromPlace_; }
    // Fixes the item's identity for good, as a collection takes it: a cell keeps its
    // place, any other item reads its key text now.
    void fixIdentity();
    // An item without a cell key whose key text may still be a cell's: a cell (also of a
    // pivot table) of a book that is not open, or one keyed by its text before it was found.
    bool keyTextMayBeACells() const;
    void setParentRange(xl::RangePtr pRange);

    // ---- Formula ----------------------------------------------------------------------
    std::string Formula();
    // The formula as Formula() reads it, a change told alike, without printing a shared
    // formula's text: the parser works from its shape.
    KeptFormula readFormula();
    // The formula as the last read kept it, not read again: for a parse that follows that
    // read when nothing can have run in between.
    KeptFormula keptFormula() const { return formula_.get(formulaKind_); }
    std::string FormulaLocal() const;
    bool CheckedForPrecedents();
    void setCheckedForPrecedents(bool cfp);
    int32_t FormulaContainsConstant() const;
    void setFormulaContainsConstant(int32_t fcc);

    // ---- Title --------------------------------------------------------------------------
    std::string Title() const;
    void setTitle(const std::string& ttl);

    // ---- Values and results -----------------------------------------------------------
    void SetResultsValues();
    // The value (Value() then gives it) and whether the shown text is empty, read as
    // SetResultsValues reads them but without making the texts a map shows: for sorting
    // many items of which few are shown. Results already set are taken as they stand.
    struct Glance {
        automation::Variant value;
        bool textEmpty = true;
    };
    Glance glance();
    // The texts a map node shows of the item, read as SetResultsValues reads them (the
    // value too) but not kept: for an item printed once and let go, as a printed inputs
    // map's many inputs are, where a record of texts per item would cost more than the
    // printing. Results already set, or an item that has a record anyway, are read as
    // SetResultsValues keeps them. A drilled constant's formula text is read only where
    // it holds an error, the one constant whose node shows it.
    struct ShownTexts {
        std::string Text;
        std::string AddressShortLocal;
        std::string FormulaLocal;
        std::string Title;
        // The value as value() gives it once the texts are read; for an item that exists
        // and whose value is known.
        automation::Variant Value;
    };
    // Written over `shown`, whose strings keep their room: a map printing node after node
    // reads into one.
    void readShownTexts(ShownTexts& shown);
    ShownTexts readShownTexts()
    {
        ShownTexts shown;
        readShownTexts(shown);
        return shown;
    }
    bool ResultsSet() const;
    void ForceResultsRecalc();
    automation::Variant value() const;
    automation::Variant Value() const { return value(); }
    std::string Text() const;
    void CheckForChanges();
    std::shared_ptr<ModelParts> AllPrecedents();
    void setAllPrecedents(std::shared_ptr<ModelParts> AllPrec);

    // ---- Selecting ----------------------------------------------------------------------
    int32_t SelectItem();

    // The values reference of a SERIES formula ("=Sheet1!$B$2:$B$5"), "" when the
    // third argument is empty or the text is no SERIES call. Quotes and parentheses
    // are respected.
    static std::string seriesValuesReference(const std::string& seriesFormula);

private:
    friend class ModelPartGraph;

    void Class_Initialize();
    void create_range();
    void createCell(const xl::CellPlace& cell);
    bool placeAt(const xl::CellPlace& cell);
    void hold(const automation::ObjectRef& obj);
    void create_pivot_table();
    void create_name();
    void create_series();
    void setBook(PartHomeFields& home);
    void clear_precedents();
    void check_relative_name();
    std::string address_result(int32_t Qualifier, const std::string& address) const;
    void appendAddress(std::string& to, int32_t Qualifier, const std::string& address) const;
    KeptFormula get_formula();
    std::string series_values_formula(const xl::SeriesPtr& series);
    std::string get_title();
    automation::Variant get_value();
    std::string get_text() const;
    const std::string& shownText() const;
    automation::Variant nameValue(bool& carriesError);
    void formulaChanged(const std::string& oldFormula);
    void check_still_exists();
    bool objectAlive() const;
    bool knownKind() const;  // a Range, Pivot Table, Name or Series  // bound, and the object is still there
    int32_t select_range();
    int32_t select_series();
    bool centre_range_in_window(const xl::RangePtr& range);
    // The underlying object; for an item bound by its place, made anew at every call
    // unless the item keeps one (keepObject: an object a handler may replace).
    automation::ObjectRef object() const;
    void keepObject();
    bool bound() const { return placed_ || kept(); }
    bool heldByPlace() const { return placed_ && !kept(); }  // no object kept
    // The host object the item keeps: none for a cell held by its place (see place_).
    const automation::ObjectRef& kept() const { return rare().UnderlyingObject; }
    void keep(automation::ObjectRef obj);
    xl::CellPlace cell() const;         // the cell of an item held by its place, to read
    xl::RangePtr range() const;         // the underlying object as a range, or null
    xl::NamePtr keptName() const;       // the kept object as a name, or null
    xl::SeriesPtr keptSeries() const;   // the kept object as a series, or null
    xl::RangePtr requireRange() const;  // the same; an object of another kind raises
    // A range item's short local address and local formula, in the reference style; a
    // cell held by its place is read through the place, so no range is made for it.
    bool boundToRange() const { return heldByPlace() || range() != nullptr; }
    std::string addressShortLocal(xl::XlReferenceStyle style) const;
    std::string formulaLocal(xl::XlReferenceStyle style) const;

    struct Events {
        TitleChangedEvent TitleChanged;
        AskToUnhideEvent AskToUnhide;
        automation::Event<> AfterSetResults;
        FormulaChangedEvent FormulaChanged;
        ValueChangedEvent ValueChanged;
    };
    Events& events();
    // Raises one of the item's events, if it was ever asked for.
    template <class E, class... Args>
    void tell(E Events::*event, Args&&... args) const
    {
        if (const Events* e = rare().events.get())
            (e->*event).raise(std::forward<Args>(args)...);
    }

    // What most items never get: the texts shown for an item on the map, the links of
    // intelligent drilling, a name's referring cell, the events; and what only items
    // other than cells bound by their place need (their address and key texts, an
    // unusual kind's name). Made when first set.
    struct Rarely {
        automation::ObjectRef UnderlyingObject;  // see kept()
        std::string Text;          // once textRead_
        std::string AddressShort;  // unless addressFromPlace_
        std::string UniqueKey;
        std::string ObjectType;    // for Kind::Other
        std::string AddressShortLocal;
        std::string EmbeddedChartName;
        std::string FormulaLocal;
        std::string Title;
        std::string PreviousTitle;
        xl::RangePtr ParentRange;
        std::shared_ptr<ModelParts> AllPrecedents;
        std::unique_ptr<Events> events;
        bool operator==(const Rarely&) const = default;
    };
    const Rarely& rare() const { return rare_ ? *rare_ : kNoRare; }
    static const Rarely kNoRare;  // constant-initialised: read without a guard
    Rarely& rareForWrite();
    // Sets a rare field; an empty value makes no record.
    template <class T>
    void setRare(T Rarely::*field, T value)
    {
        if (rare_ || value != T{})
            rareForWrite().*field = std::move(value);
    }
    std::string addressShort() const;
    void setAddress(std::string address);
    enum class Kind : uint8_t { None, Range, Pivot, Name, Series, Link, Other };
    void setKind(const std::string& type);
    const std::string& kindText() const;

    // The formula read last (see kept_formula.h); formulaKind_ below says what it holds.
    void keepFormula(const KeptFormula& formula) { formula_.set(formulaKind_, formula); }

    PartHome home_;  // book, folder, sheet (see model_part_home.h)
    FormulaSlot formula_;
    std::shared_ptr<ModelParts> DirectPrecedents_;
    mutable std::unique_ptr<Rarely> rare_;  // mutable: the display text is read when first asked for
    const ModelPartGraph* graph_ = nullptr;  // the drill result that owns the item's links
    // A cell of an open book is bound by its place rather than by a host object:
    // it keeps no object then, and its range is made whenever it is needed. The
    // place's sheet is home_'s sheetData, kept alive with it.
    struct {
        int32_t row = 0, col = 0;
    } place_;
    // The small fields below take the room the value leaves after its 9 bytes.
    [[no_unique_address]] CompactValue value_;
    FormulaSlot::Kind formulaKind_ = FormulaSlot::Kind::Empty;
    int16_t FormulaContainsConstant_ = klvNoConstantInFormula;
    Kind kind_ = Kind::None;
    bool IsUnknown_ : 1 = true;
    bool Exists_ : 1 = true;
    bool FormulaRead_ : 1 = false;
    bool FormulaHidden_ : 1 = false;
    bool IsConstant_ : 1 = false;
    bool CheckedForPrecedents_ : 1 = false;
    bool HasError_ : 1 = false;
    bool IntelligentDrillingUsed_ : 1 = false;
    bool IsRelativeName_ : 1 = false;
    bool ResultsSet_ : 1 = false;
    bool placed_ : 1 = false;            // the item's object is the cell at place_
    bool keyedByPlace_ : 1 = false;      // place_ is the item's identity (cellKey)
    bool identityFixed_ : 1 = false;
    bool addressFromPlace_ : 1 = false;  // AddressShort is place_'s cell
    mutable bool textRead_ : 1 = false;
    ParseNote parseNote_ : 2 = ParseNote::None;
    bool errorsReadApart_ : 1 = false;
};

using ModelPartRef = std::shared_ptr<ModelPart>;

}  // namespace klv
