// The paths of an error: which precedents of a cell can pass an error on to its value.
// A lookup, INDEX or MATCH passes on only what it reads, as far as the host tells it;
// IFERROR's first argument passes on no error, IFNA's none but #N/A.

#include "engine/errortrap/procedure.h"
#include "engine/model/item_arena.h"
#include "engine/parser/host_lookup.h"
#include "engine/parser/parser_impl.h"

#include <automation/text.h>

TRK_MODULE("Parser")

namespace klv {

using automation::Variant;

namespace {

// The options a reading of an error's paths runs with: the user's, with every lookup,
// INDEX and MATCH narrowed to what it reads (a lookup's value included), and nothing
// hidden for being blank, zero or a date.
std::shared_ptr<DrillOptions> errorPathOptions(const DrillOptions& user)
{
    auto o = std::make_shared<DrillOptions>();
    o->setParseIf(user.ParseIf());
    o->setParseSumif(user.ParseSumif());
    o->setParseIndirect(user.ParseIndirect());
    o->setParseOffset(user.ParseOffset());
    o->setParseLookup(klvdrillconditionandused);
    o->setParseIndex(klvdrillusedsection);
    o->setParseMatch(klvDrillMatchCondition);
    return o;
}

// Whether a precedent named in the first argument of IFERROR (naOnly false) or IFNA
// passes its error on through it.
bool passesThrough(ModelPart& p, bool naOnly)
{
    if (!naOnly || !p.HasError())
        return false;
    const Variant v = p.value();
    return !(v.isError() && v.errorCode() == automation::xlerr::NA);
}

}  // namespace

ErrorShield errorShieldOf(std::string_view function)
{
    const std::string name = automation::toUpper(trimBlanks(function));
    return name == "IFERROR" ? ErrorShield::AllErrors : name == "IFNA" ? ErrorShield::NotAvailable : ErrorShield::None;
}

std::shared_ptr<ModelParts> ParserImpl::errorPaths(const std::shared_ptr<ModelPart>& mpart)
{
    std::shared_ptr<ModelParts> result;
    KLV_FUNC("ErrorPaths", result);
    if (!mpart || !ParseOptions)
        return result;
    // Cells only: a name's formula is read from the cell that names it.
    if (!mpart->errorsReadApart() || mpart->ObjectType() != "Range" || mpart->IsUnknown())
        return result;
    std::shared_ptr<ModelPart> copy;
    TRK(copy = ModelPart::make(mpart->UnderlyingObject(), mpart->ObjectType()));
    // The user's options and the reading's mode come back however the parse ends.
    struct Mode {
        ParserImpl& p;
        std::shared_ptr<DrillOptions> user;
        Mode(ParserImpl& parser, std::shared_ptr<DrillOptions> paths) : p(parser), user(p.ParseOptions)
        {
            p.ParseOptions = std::move(paths);
            p.errorPaths_ = true;
        }
        ~Mode()
        {
            p.ParseOptions = std::move(user);
            p.errorPaths_ = false;
        }
    };
    const Mode mode(*this, errorPathOptions(*ParseOptions));
    TRK(Parse(copy));
    TRK(result = copy->DirectPrecedents());
    return result;
}

void ParserImpl::walkShielded(int32_t& pos, const FormulaTokens& tokens, bool handlersOn, bool& deferred)
{
    KLV_PROC("walkShielded");
    const ErrorShield shield = errorShieldOf(tokens[pos].text);
    if (shield == ErrorShield::None)
        return;
    const bool naOnly = shield == ErrorShield::NotAvailable;
    int32_t end = pos + 2;
    FormulaTokens first;
    if (tokens[pos + 1].text != "(" || is_last_arg(tokens, end, first) != ArgEnd::Comma)
        return;  // not a call of two arguments: walked as written
    // The first argument into a list of its own; the list being filled comes back
    // however the walk ends.
    struct Apart {
        std::shared_ptr<ModelParts>& found;
        std::shared_ptr<ModelParts> kept;
        explicit Apart(std::shared_ptr<ModelParts>& f) : found(f), kept(std::move(f)) { found = makeInArena<ModelParts>(); }
        ~Apart() { std::swap(found, kept); }
    };
    std::shared_ptr<ModelParts> named;
    {
        const Apart apart(found_precedents);
        bool inner = handlersOn;
        TRK(do_parse(first, inner));
        deferred = deferred || (!handlersOn && inner);
        named = found_precedents;
    }
    for (const auto& p : *named) {
        bool passes = false;
        TRK(passes = passesThrough(*p, naOnly));
        TRK_IF(passes) TRK(found_precedents->AddExisting(std::shared_ptr<ModelPart>(p)));
    }
    pos = end;
}

}  // namespace klv
