#include "engine/parser/drilled_functions.h"

#include "engine/model/drill_options.h"
#include "engine/parser/parser_impl.h"

#include <array>

namespace klv {

namespace {

// The options' tests: walked as an ordinary function when the option says so.
bool indirectApparent(const DrillOptions& o) { return o.ParseIndirect() == klvDrillIndirectApparent; }
bool offsetApparent(const DrillOptions& o) { return o.ParseOffset() == klvDrillIndirectApparent; }
bool matchAll(const DrillOptions& o) { return o.ParseMatch() == klvDrillAll; }
bool indexAll(const DrillOptions& o) { return o.ParseIndex() == klvDrillAll; }
bool ifAll(const DrillOptions& o) { return o.ParseIf() == klvDrillAll; }
bool lookupAll(const DrillOptions& o) { return o.ParseLookup() == klvDrillAll; }
bool sumifAll(const DrillOptions& o) { return o.ParseSumif() == klvDrillAll; }

constexpr std::array kDrilled = {
    DrilledFunction{"INDIRECT", indirectApparent, &ParserImpl::parse_indirect},
    DrilledFunction{"OFFSET", offsetApparent, &ParserImpl::parse_offset},
    DrilledFunction{"MATCH", matchAll, &ParserImpl::parse_match, true},
    DrilledFunction{"INDEX", indexAll, &ParserImpl::parse_index, true},
    DrilledFunction{"IF", ifAll, &ParserImpl::parse_if},
    DrilledFunction{"HLOOKUP", lookupAll, &ParserImpl::parse_hlookup, true},
    DrilledFunction{"VLOOKUP", lookupAll, &ParserImpl::parse_vlookup, true},
    DrilledFunction{"LOOKUP", lookupAll, &ParserImpl::parse_lookup, true},
    DrilledFunction{"SUMIF", sumifAll, &ParserImpl::parse_sumif},
};

}  // namespace

const DrilledFunction* drilledFunction(std::string_view name)
{
    for (const DrilledFunction& f : kDrilled)
        if (f.name == name)
            return &f;
    return nullptr;
}

}  // namespace klv
