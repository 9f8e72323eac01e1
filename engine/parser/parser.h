#pragma once
// The formula parser: turns the formula of one item into the item's direct
// precedents, one new ModelPart for every cell, defined name or link to another
// application that the formula refers to, and narrows the precedents of the special
// worksheet functions (IF, SUMIF, LOOKUP, VLOOKUP, HLOOKUP, INDEX, MATCH, OFFSET,
// INDIRECT) as the shared drilling options ask, evaluating arguments through the host.
//
// The drill engine owns one Parser, hands it the shared DrillOptions object, calls
// Parse for every item it visits and tells the parser which "Range" item is being
// drilled: AddParentRange / RemoveParentRange around the parse and descent of each, or
// once for a whole walk with setParentRangeSource. It is the only sink of the two events:
//   UnknownObjectFound(UnknownObj, PrecCollection, FatalError): raised once for every
//     unresolved precedent of the first reading that names a workbook; the sink may
//     open the book and resolve the part in PrecCollection (which is the parser's own
//     list: remove the part and append resolved ones, or re-bind it in place). A
//     non-zero FatalError on return ends the parse as an unexpected error.
//   ParserFoundDDEOLELink(AppName, DocName, LinkName, ContainerPart): raised for every
//     link to another application, after its "!LINK" part was added.
// The parser never opens a file or a URL itself.

#include "engine/model/drill_options.h"
#include "engine/model/model_part.h"
#include "engine/model/model_parts.h"

#include <automation/event.h>
#include <automation/object.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace klv {

class ParserImpl;

class Parser : public automation::Object {
public:
    Parser();
    ~Parser() override;
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    std::string TypeName() const override { return "Parser"; }

    // ---- Events -----------------------------------------------------------------------
    // (UnknownObj, PrecCollection, FatalError), all by reference; FatalError is 0 when raised.
    automation::Event<std::shared_ptr<ModelPart>&, std::shared_ptr<ModelParts>&, int32_t&> UnknownObjectFound;
    // (AppName, DocName, LinkName, ContainerPart)
    automation::Event<const std::string&, const std::string&, const std::string&, std::shared_ptr<ModelPart>&>
        ParserFoundDDEOLELink;

    // ---- Members ----------------------------------------------------------------------
    // Fills the item's DirectPrecedents, AllPrecedents and flags from its formula.
    void Parse(const std::shared_ptr<ModelPart>& mpart);
    // The same with the formula the item read a moment before (CheckedForPrecedents
    // returned false and nothing ran since that could change the cell): not read again.
    void Parse(const std::shared_ptr<ModelPart>& mpart, const KeptFormula& justRead);
    // Pushes a "Range" item being drilled; its cell becomes the parent range of the
    // name and link parts made while it is on top.
    void AddParentRange(const std::shared_ptr<ModelPart>& parent_range);
    // Pops the item pushed last; an empty stack is an unexpected error.
    void RemoveParentRange();
    // A walk that keeps the items it drills on a stack of its own gives the parser the
    // way to the one on top instead of pushing each: asked only when a parse needs the
    // parent range. While set, the pushed items are not read; null ends it.
    void setParentRangeSource(std::function<std::shared_ptr<ModelPart>()> top);
    // The shared options object, kept by reference (engine-internal; no read accessor).
    void setParseOptions(const std::shared_ptr<DrillOptions>& options);
    // Asked every few thousand cells while the cells of a range are listed, with the
    // number of parts the parse holds so far; false ends the listing of that range and
    // of those after it (the drill's item limit stopped the run). Null: never asked.
    void setItemCheck(std::function<bool(int64_t listed)> check);
    static constexpr int64_t kCellsPerItemCheck = 4096;
    // The precedents through which an error can reach a cell's value, for trace error:
    // its formula read again with every lookup, INDEX and MATCH narrowed to the cells the
    // host says they read, and without what IFERROR's first argument names (IFNA's,
    // where it holds #N/A). New parts, in a list of their own; null where the formula
    // holds none of these functions (its precedents are the paths then). The item itself
    // is left as it is.
    std::shared_ptr<ModelParts> ErrorPaths(const std::shared_ptr<ModelPart>& mpart);

private:
    friend class ParserImpl;
    std::unique_ptr<ParserImpl> impl_;
};

using ParserRef = std::shared_ptr<Parser>;

}  // namespace klv
