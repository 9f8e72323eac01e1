#pragma once
// The engine's keyed collection of analysed items, in insertion order, keyed by
// each item's UniqueKey without regard to case. An item offered under a key that is
// present already is passed over without a word. Items are shared, not owned: one
// item may stand in many collections (see model_part_graph.h for who keeps a
// drill's items alive).
//
// Most collections are a formula's few precedents, and a drill makes one per formula:
// such a list is a plain array searched in place, and only a long list (a block of
// cells, a drill's analysed items) gets an index. Cells of open books are compared by
// where they stand, other items by their key texts (see model_part_index.h).

#include "engine/model/cell_index.h"
#include "engine/model/model_part_index.h"
#include "engine/model/model_parts_cursor.h"
#include "engine/model/part_list.h"

#include <automation/event.h>
#include <automation/object.h>
#include <automation/variant.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klv {

class ModelPart;
class ModelParts;

// Walks a collection live: the entry just yielded may be removed (and another
// appended) during the walk; the walk goes on with the entry that followed it.
class ModelPartsEnumerator {
public:
    // Keeps the collection alive when it is held by a shared pointer.
    explicit ModelPartsEnumerator(const ModelParts& parts);
    // The next item, or null at the end.
    std::shared_ptr<ModelPart> Next();
    void Skip(int32_t n);
    void Reset();
    ModelPartsEnumerator Clone() const { return *this; }

private:
    const ModelParts* parts_;
    std::shared_ptr<const automation::Object> keepAlive_;
    std::size_t next_ = 0;          // index of the entry after the one last yielded
    const ModelPart* last_ = nullptr;  // the entry last yielded (identity only)
};

class ModelParts : public automation::Object {
public:
    ModelParts();
    ~ModelParts() override;
    std::string TypeName() const override { return "ModelParts"; }

    // Raised before every insertion attempt; the sink may replace the item.
    automation::Event<std::shared_ptr<ModelPart>&> BeforeItemAdded;

    void AddExisting(std::shared_ptr<ModelPart>& mpart);
    void AddExisting(std::shared_ptr<ModelPart>&& mpart) { AddExisting(mpart); }
    int32_t Count() const;
    // By key or 1-based position; null (and no error) when there is none.
    std::shared_ptr<ModelPart> Item(const automation::Variant& vitem) const;
    std::shared_ptr<ModelPart> Item(std::string_view key) const;
    std::shared_ptr<ModelPart> Item(const char* key) const { return Item(std::string_view(key)); }
    std::shared_ptr<ModelPart> Item(const std::string& key) const { return Item(std::string_view(key)); }
    std::shared_ptr<ModelPart> Item(int32_t position) const;
    // The entry of the same identity as the item (the same cell, or the same key);
    // null when there is none.
    std::shared_ptr<ModelPart> find(const ModelPart& part) const;
    // find, and when that finds nothing, AddExisting: with one lookup, not two, when
    // nothing can run in between (BeforeItemAdded has no sink).
    std::shared_ptr<ModelPart> findOrAdd(std::shared_ptr<ModelPart>& mpart);
    // AddExisting for an item the caller knows has no entry of its identity here: not
    // looked up (unless a BeforeItemAdded sink may give another item).
    void appendNew(std::shared_ptr<ModelPart>& mpart);
    // A missing key or a position out of range is an unexpected error.
    void Remove(const automation::Variant& vitem);
    // Removes the entry of the same identity as the item, as Remove does by its key.
    void remove(const ModelPart& part);
    ModelPartsEnumerator NewEnum() const;

    // Range-for over the live collection, with the enumerator's removal rule.
    class iterator {
    public:
        iterator() = default;
        explicit iterator(ModelPartsEnumerator e) : e_(std::move(e)) { cur_ = e_->Next(); }
        const std::shared_ptr<ModelPart>& operator*() const { return cur_; }
        iterator& operator++()
        {
            cur_ = e_->Next();
            return *this;
        }
        bool operator!=(const iterator&) const { return cur_ != nullptr; }

    private:
        std::optional<ModelPartsEnumerator> e_;
        std::shared_ptr<ModelPart> cur_;
    };
    iterator begin() const { return iterator(NewEnum()); }
    iterator end() const { return iterator(); }

    // Hands every item removed from now on to the keeper, who must keep it (null: no one).
    void keepRemovedIn(std::vector<std::shared_ptr<ModelPart>>* keeper);
    // Moves every item out to the end of `into`, leaving the collection empty.
    void takeItems(PartList& into);

    // Position (0-based) lookups for the enumerator.
    std::size_t size() const { return entries_.size() - first(); }
    // The item without a share of it, for a walk of a list that holds its items meanwhile.
    ModelPart* rawAt(std::size_t index) const { return entries_[first() + index].get(); }
    std::shared_ptr<ModelPart> at(std::size_t index) const;

private:
    friend class ModelPartsCursor;

    void Class_Initialize();
    // A cursor walking the list in place takes its copy of what lies ahead of it.
    void beforeChange()
    {
        if (ModelPartsCursor* walk = cursor())
            walk->freeze();
    }
    // AddExisting after its event; `absent`: no entry of the item's identity is present.
    void add(std::shared_ptr<ModelPart>& mpart, bool absent);
    void removeAt(std::size_t position);
    std::size_t indexOf(const automation::Variant& vitem) const;
    // The item with the key (any letter case), or null.
    const ModelPart* lookUp(std::string_view key) const;
    const ModelPart* lookUp(const ModelPart& part) const;
    std::size_t positionOf(const ModelPart* part) const;
    void addToIndex(const ModelPart& part) const;
    // A long list's index is built when a lookup first needs it.
    void indexIfLong() const
    {
        if (!index() && size() > kSearchedInPlace)
            buildIndex();
    }
    void buildIndex() const;
    void indexAllTexts() const;

    // Lists longer than this are looked up through an index.
    static constexpr std::size_t kSearchedInPlace = 16;
    // Cells by place, other items by key text. Looking a text up that may name a cell
    // first gives every cell its key text, and from then on the texts index holds every
    // item; until then the cells index alone has them.
    struct Index {
        CellIndex cells;
        ModelPartIndex texts;
        bool allTexts = false;
        bool cellTexts = false;  // texts has held an item whose key text may be a cell's
        // Removing the first item of a long list (a walk that empties its list as it
        // goes) only moves this; the items before it are gone.
        std::size_t first = 0;
        std::vector<std::shared_ptr<ModelPart>>* keeper = nullptr;  // of the items removed
        ModelPartsCursor* cursor = nullptr;                          // the list's walk, meanwhile
    };
    std::size_t first() const
    {
        const Index* ix = index();
        return ix ? ix->first : 0;
    }
    // The walk that reads the list in place, if any, and a long list's index share one
    // word: a list has one of them far more often than both, and then the index keeps
    // the walk.
    Index* index() const { return aside_ & 1 ? reinterpret_cast<Index*>(aside_ - 1) : nullptr; }
    ModelPartsCursor* cursor() const
    {
        return aside_ & 1 ? index()->cursor : reinterpret_cast<ModelPartsCursor*>(aside_);
    }
    void setCursor(ModelPartsCursor* walk);
    void dropIndex() const;

    // Items in order from entries_[first()] on.
    PartList entries_;
    mutable std::uintptr_t aside_ = 0;  // the walk's address, or the index's plus one
};

}  // namespace klv
