/*
 * Keeps a case-insensitive keyed list of shared items in insertion order, and an enumerator that
 * walks it while entries are removed. A short list is searched in place; once a lookup sees more
 * than kSearchedInPlace entries, or a keeper is asked for, a heap Index is built lazily and tagged
 * into aside_, the word that otherwise holds the cursor's address. Every change first calls
 * beforeChange so an in-place cursor copies what lies ahead of it. Additions go through
 * AddExisting or findOrAdd to add, which drops an item whose identity is already present. Removal
 * through removeAt updates the index, hands the item to any keeper and may only advance first()
 * instead of erasing.
 */
#include "engine/model/model_parts.h"

#include "engine/errortrap/procedure.h"
#include "engine/model/model_part.h"

#include <automation/text.h>

#include <algorithm>

TRK_MODULE("ModelParts")

namespace klv {

using automation::AutomationError;

ModelPartsEnumerator::ModelPartsEnumerator(const ModelParts& parts)
    : parts_(&parts), keepAlive_(parts.weak_from_this().lock())
{
}

std::shared_ptr<ModelPart> ModelPartsEnumerator::Next()
{
    // When the entry last yielded is no longer where it was, it was removed: the
    // entries behind it moved up by one, so the next one stands where it stood.
    if (next_ > 0 && (next_ > parts_->size() || parts_->rawAt(next_ - 1) != last_))
        --next_;
    if (next_ >= parts_->size()) {
        last_ = nullptr;
        return nullptr;
    }
    auto item = parts_->at(next_++);
    last_ = item.get();
    return item;
}

void ModelPartsEnumerator::Skip(int32_t n)
{
    // Stops early at the end; zero or a negative n yields nothing.
    for (int32_t i = 0; i < n; ++i)
        if (!Next())
            break;
}

void ModelPartsEnumerator::Reset()
{
    next_ = 0;
    last_ = nullptr;
}

// A drill makes one per formula it reads.
static_assert(sizeof(ModelParts) <= 80);

ModelParts::ModelParts() { Class_Initialize(); }

// A walk still reading the list takes the items ahead of it first.
ModelParts::~ModelParts()
{
    // The cursor must copy its remaining items before the entries go away.
    if (ModelPartsCursor* walk = cursor())
        walk->listGone();
    dropIndex();
}

void ModelParts::setCursor(ModelPartsCursor* walk)
{
    // With an index the cursor lives in it, because aside_ then holds the tagged index address.
    if (Index* ix = index())
        ix->cursor = walk;
    else
        aside_ = reinterpret_cast<std::uintptr_t>(walk);
}

void ModelParts::dropIndex() const
{
    if (Index* ix = index()) {
        // The cursor moves back into aside_ untagged, so cursor() still finds it once the index is
        // gone.
        aside_ = reinterpret_cast<std::uintptr_t>(ix->cursor);
        delete ix;
    }
}

void ModelParts::Class_Initialize()
{
    KLV_PROC("Class_Initialize");
}

namespace {

// Every entry is held by a shared pointer (entries_), so it can give one out.
std::shared_ptr<ModelPart> shared(const ModelPart* entry)
{
    return entry ? std::static_pointer_cast<ModelPart>(const_cast<ModelPart*>(entry)->shared_from_this()) : nullptr;
}

// The item's key text, read (and so fixed) now if it was not yet.
const std::string& keyText(const ModelPart& part)
{
    if (part.fixedKey().empty())
        (void)const_cast<ModelPart&>(part).UniqueKey();
    return part.fixedKey();
}

bool sameIdentity(const ModelPart& a, const ModelPart& b)
{
    // Two cells are the same only by place, whatever their texts.
    if (a.cellKey() && b.cellKey())
        return a.cellKey() == b.cellKey();
    // A cell and an item whose text cannot name a cell are never the same.
    if ((a.cellKey() && !b.keyTextMayBeACells()) || (b.cellKey() && !a.keyTextMayBeACells()))
        return false;
    return automation::equalsNoCase(keyText(a), keyText(b));
}

}  // namespace

void ModelParts::AddExisting(std::shared_ptr<ModelPart>& mpart)
{
    // A sink may replace mpart, so add works on whatever the event leaves.
    BeforeItemAdded.raise(mpart);
    // Every failure from here on leaves the collection as it was.
    trk::ignoreErrors([&] { add(mpart, false); });
}

void ModelParts::add(std::shared_ptr<ModelPart>& mpart, bool absent)
{
    if (!mpart)
        throw AutomationError(automation::err::NoObject);
    mpart->fixIdentity();
    // An item with neither a place nor a key text cannot be found again, so it is refused.
    if (!mpart->cellKey() && mpart->fixedKey().empty())
        throw AutomationError(automation::err::InvalidCall);
    // A duplicate identity is dropped silently, and the existing entry stays.
    if (!absent && lookUp(*mpart))
        return;
    beforeChange();
    entries_.push_back(mpart);
    if (index())
        addToIndex(*mpart);
}

std::shared_ptr<ModelPart> ModelParts::findOrAdd(std::shared_ptr<ModelPart>& mpart)
{
    if (!mpart) {
        AddExisting(mpart);  // no item: as AddExisting takes it
        return nullptr;
    }
    const ModelPart* found = nullptr;
    // The lookup succeeded when ignoreErrors reports zero; only then is the item known to be
    // absent.
    const bool lookedUp = trk::ignoreErrors([&] { found = lookUp(*mpart); }) == 0;
    if (found)
        return shared(found);
    if (lookedUp)
        appendNew(mpart);
    else
        AddExisting(mpart);
    return nullptr;
}

void ModelParts::appendNew(std::shared_ptr<ModelPart>& mpart)
{
    // A sink may hand back another item, which could already be present, so it must be looked up.
    if (BeforeItemAdded.hasSinks())
        AddExisting(mpart);
    else
        trk::ignoreErrors([&] { add(mpart, true); });
}

void ModelParts::buildIndex() const
{
    auto ix = std::make_unique<Index>();
    ix->cursor = cursor();
    // The low bit tags aside_ as an index; it is set before the loop because addToIndex reaches
    // the index through index().
    aside_ = reinterpret_cast<std::uintptr_t>(ix.release()) + 1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        addToIndex(*entries_[i]);
}

// Only a list with an index has a keeper: the list that needs one is long.
void ModelParts::keepRemovedIn(std::vector<std::shared_ptr<ModelPart>>* keeper)
{
    if (!index())
        buildIndex();
    index()->keeper = keeper;
}

void ModelParts::addToIndex(const ModelPart& part) const
{
    Index& ix = *index();
    if (part.cellKey()) {
        ix.cells.insert(&part);
        // Once texts holds every item, each new cell must go there as well.
        if (ix.allTexts) {
            (void)keyText(part);
            ix.texts.insert(&part);
        }
        return;
    }
    ix.texts.insert(&part);
    if (part.keyTextMayBeACells())
        ix.cellTexts = true;
}

void ModelParts::indexAllTexts() const
{
    Index& ix = *index();
    if (ix.allTexts)
        return;
    ix.allTexts = true;
    // Each cell gets its key text fixed once, so later lookups by text need one search.
    for (std::size_t i = first(); i < entries_.size(); ++i)
        if (entries_[i]->cellKey()) {
            (void)keyText(*entries_[i]);
            ix.texts.insert(entries_[i].get());
        }
}

const ModelPart* ModelParts::lookUp(std::string_view key) const
{
    indexIfLong();
    if (const Index* ix = index()) {
        if (const ModelPart* found = ix->texts.find(key))
            return found;
        // With no cells, or all of them already in texts, a miss is final.
        if (ix->cells.size() == 0 || ix->allTexts)
            return nullptr;
        indexAllTexts();
        return ix->texts.find(key);
    }
    for (std::size_t i = first(); i < entries_.size(); ++i)
        if (automation::equalsNoCase(keyText(*entries_[i]), key))
            return entries_[i].get();
    return nullptr;
}

const ModelPart* ModelParts::lookUp(const ModelPart& part) const
{
    indexIfLong();
    const Index* ix = index();
    if (!ix) {
        for (std::size_t i = first(); i < entries_.size(); ++i)
            if (sameIdentity(*entries_[i], part))
                return entries_[i].get();
        return nullptr;
    }
    if (part.cellKey()) {
        if (const ModelPart* found = ix->cells.find(part.cellKey()))
            return found;
        // A cell not found by place can still match a non-cell entry whose text names it.
        return ix->cellTexts ? ix->texts.find(keyText(part)) : nullptr;
    }
    if (!part.keyTextMayBeACells())
        return ix->texts.find(keyText(part));
    // The text may name a cell, so this may index every cell's text.
    return lookUp(keyText(part));
}

std::shared_ptr<ModelPart> ModelParts::find(const ModelPart& part) const { return shared(lookUp(part)); }

int32_t ModelParts::Count() const
{
    return KLV_GET("Count[Get]", static_cast<int32_t>(size()));
}

std::shared_ptr<ModelPart> ModelParts::Item(std::string_view key) const
{
    return shared(lookUp(key));
}

std::shared_ptr<ModelPart> ModelParts::Item(int32_t position) const
{
    // Positions count from 1; out of range gives null, not an error.
    if (position < 1 || static_cast<std::size_t>(position) > size())
        return nullptr;
    return at(static_cast<std::size_t>(position - 1));
}

std::shared_ptr<ModelPart> ModelParts::Item(const automation::Variant& vitem) const
{
    std::shared_ptr<ModelPart> result;
    trk::ignoreErrors([&] {
        // Any other variant is read as a position, and a failed conversion leaves result null.
        if (vitem.isString())
            result = Item(std::string_view(vitem.string()));
        else
            result = Item(vitem.toLong());
    });
    return result;
}

// The place of the item a key (any letter case) or a position from 1 names; raises when none.
std::size_t ModelParts::indexOf(const automation::Variant& vitem) const
{
    if (vitem.isString())
        return positionOf(lookUp(vitem.string()));
    const int32_t position = vitem.toLong();
    if (position < 1 || static_cast<std::size_t>(position) > size())
        throw AutomationError(automation::err::SubscriptOutOfRange);
    return static_cast<std::size_t>(position - 1);
}

std::size_t ModelParts::positionOf(const ModelPart* part) const
{
    // A null part skips the loop and raises InvalidCall, so a missing key raises here.
    for (std::size_t i = first(); part && i < entries_.size(); ++i)
        if (entries_[i].get() == part)
            return i - first();
    throw AutomationError(automation::err::InvalidCall);
}

void ModelParts::Remove(const automation::Variant& vitem)
{
    KLV_PROC("Remove");
    TRK(removeAt(indexOf(vitem)));
}

void ModelParts::remove(const ModelPart& part)
{
    KLV_PROC("Remove");
    TRK(removeAt(positionOf(lookUp(part))));
}

ModelPartsEnumerator ModelParts::NewEnum() const
{
    ModelPartsEnumerator result(*this);
    KLV_FUNC("NewEnum", result);
    // The enumerator starts from the first entry.
    TRK(result.Reset());
    return result;
}

void ModelParts::removeAt(std::size_t position)
{
    // The cursor copies before anything moves.
    beforeChange();
    indexIfLong();
    const std::size_t at = first() + position;
    Index* ix = index();
    if (ix) {
        const ModelPart& part = *entries_[at];
        if (part.cellKey())
            ix->cells.erase(&part);
        // A cell is in texts only after indexAllTexts.
        if (!part.cellKey() || ix->allTexts)
            ix->texts.erase(&part);
        if (ix->keeper)
            ix->keeper->push_back(entries_[at]);
    }
    // Only the front entry of an indexed list is removed by advancing first; any other slot is
    // erased, shifting those behind it.
    if (position > 0 || !ix) {
        entries_.erase(at, at + 1);
        return;
    }
    entries_[at].reset();
    std::size_t& first = ix->first;
    ++first;
    // The slots before the first item are given back once they are most of the array.
    if (first == entries_.size()) {
        entries_.clear();
        first = 0;
    } else if (first >= kSearchedInPlace && 2 * first >= entries_.size()) {
        entries_.erase(0, first);
        first = 0;
    }
}

void ModelParts::takeItems(PartList& into)
{
    beforeChange();
    if (into.size() == 0 && first() == 0) {
        // With no dead slots at the front and nothing in into, the whole array is handed over at
        // once.
        into.takeAll(entries_);
    } else {
        for (std::size_t i = first(); i < entries_.size(); ++i)
            into.push_back(std::move(entries_[i]));
        entries_.clear();
    }
    // The index points at items no longer here; the cursor returns to aside_.
    dropIndex();
}

// The position is counted from first(), past slots already given back.
std::shared_ptr<ModelPart> ModelParts::at(std::size_t index) const { return entries_[first() + index]; }

}  // namespace klv
