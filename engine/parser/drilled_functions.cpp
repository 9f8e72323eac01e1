#include "engine/parser/drilled_functions.h"

#include "engine/model/drill_options.h"
#include "engine/parser/parser_impl.h"

#include <array>

namespace klv {

namespace {

constexpr std::array kDrilled = {
    DrilledFunction{"INDIRECT", [](const DrillOptions& o) { return o.ParseIndirect() == klvDrillIndirectApparent; },
                    &ParserImpl::parse_indirect},
    DrilledFunction{"OFFSET", [](const DrillOptions& o) { return o.ParseOffset() == klvDrillIndirectApparent; },
                    &ParserImpl::parse_offset},
    DrilledFunction{"MATCH", [](const DrillOptions& o) { return o.ParseMatch() == klvDrillAll; }, &ParserImpl::parse_match},
    DrilledFunction{"INDEX", [](const DrillOptions& o) { return o.ParseIndex() == klvDrillAll; }, &ParserImpl::parse_index},
    DrilledFunction{"IF", [](const DrillOptions& o) { return o.ParseIf() == klvDrillAll; }, &ParserImpl::parse_if},
    DrilledFunction{"HLOOKUP", [](const DrillOptions& o) { return o.ParseLookup() == klvDrillAll; },
                    &ParserImpl::parse_hlookup},
    DrilledFunction{"VLOOKUP", [](const DrillOptions& o) { return o.ParseLookup() == klvDrillAll; },
                    &ParserImpl::parse_vlookup},
    DrilledFunction{"LOOKUP", [](const DrillOptions& o) { return o.ParseLookup() == klvDrillAll; },
                    &ParserImpl::parse_lookup},
    DrilledFunction{"SUMIF", [](const DrillOptions& o) { return o.ParseSumif() == klvDrillAll; }, &ParserImpl::parse_sumif},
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
